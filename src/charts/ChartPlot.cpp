#include "charts/ChartPlot.h"

namespace sonvarex::ui {

namespace {

class BackgroundBuffer : public QCPPaintBufferPixmap {
public:
    BackgroundBuffer(const QSize& size, double ratio, const ChartPlot& plot)
        : QCPPaintBufferPixmap(size, ratio), plot(plot)
    {}

    void clear(const QColor& color) override { QCPPaintBufferPixmap::clear(plot.bottomFill(color)); }

private:
    const ChartPlot& plot;
};

} // namespace

ChartPlot::ChartPlot(QWidget* parent) : QCustomPlot(parent)
{
    // The library keeps the lowest buffer at the front of its list and only ever adds or drops those above it;
    // the layers take their buffers from the list at every replot.
    QSharedPointer<QCPAbstractPaintBuffer> buffer(
        new BackgroundBuffer(viewport().size(), bufferDevicePixelRatio(), *this));
    if (mPaintBuffers.isEmpty())
        mPaintBuffers.append(buffer);
    else
        mPaintBuffers[0] = buffer;
}

QColor ChartPlot::bottomFill(const QColor& asked) const
{
    if (asked.alpha() == 0 && mBackgroundPixmap.isNull() && mBackgroundBrush.style() == Qt::SolidPattern &&
        mBackgroundBrush.color().alpha() == 255)
        return mBackgroundBrush.color();
    return asked;
}

bool ChartPlot::hasBackgroundBuffer() const
{
    return !mPaintBuffers.isEmpty() && dynamic_cast<const BackgroundBuffer*>(mPaintBuffers.front().data());
}

} // namespace sonvarex::ui
