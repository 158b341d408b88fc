#include "charts/ChartPlot.h"

namespace sonvarex::ui {

namespace {

class BackgroundBuffer : public QCPPaintBufferPixmap {
public:
    BackgroundBuffer(const QSize& size, double ratio, const ChartPlot& plot)
        : QCPPaintBufferPixmap(size, ratio), plot(plot)
    {}

    void clear(const QColor& color) override
    {
        const QColor fill = plot.bottomFill(color);
        QCPPaintBufferPixmap::clear(fill);
        opaque = fill.alpha() == 255;
    }

    // Whether the buffer, drawn at the widget's origin, hides everything under the viewport.
    bool covers(const QRect& viewport) const
    {
        return opaque && !mBuffer.isNull() && viewport == QRect(QPoint(0, 0), mSize);
    }

private:
    const ChartPlot& plot;
    bool opaque = false;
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
    // The overlay's buffer serves a layer replotted alone; no chart does that.
    for (int i = 0; i < layerCount(); ++i)
        layer(i)->setMode(QCPLayer::lmLogical);
    setPlottingHint(QCP::phImmediateRefresh, false);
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

void ChartPlot::paintEvent(QPaintEvent* event)
{
    // The library fills the viewport with the background before it draws the buffers: under an opaque lowest
    // buffer of the viewport's size that fill is never seen.
    const auto* bottom =
        mPaintBuffers.isEmpty() ? nullptr : dynamic_cast<const BackgroundBuffer*>(mPaintBuffers.front().data());
    if (!bottom || !bottom->covers(mViewport)) {
        QCustomPlot::paintEvent(event);
        return;
    }
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers)
        buffer->draw(&painter);
}

} // namespace sonvarex::ui
