#pragma once
// The plot widget of the chart views: QCustomPlot with its lowest paint buffer filled with the plot's background
// colour instead of cleared to transparency, so that the widget copies it on a paint instead of blending every
// pixel over the background it has just filled. One buffer for every layer: the overlay layer's own buffer was
// cleared and blended over the plot at every replot though nothing is drawn on it. A replot asks for a paint
// with the window's other updates instead of painting at once.

#include <qcustomplot.h>

namespace sonvarex::ui {

class ChartPlot : public QCustomPlot {
public:
    explicit ChartPlot(QWidget* parent = nullptr);

    // What the lowest buffer is cleared with when the library asks for the colour: the background where it is one
    // opaque colour, the colour itself otherwise (a picture or a see-through background must show through).
    QColor bottomFill(const QColor& asked) const;
    // Whether the lowest buffer is the plot's own (tests).
    bool hasBackgroundBuffer() const;
    // How many paint buffers the layers draw into (tests).
    int paintBufferCount() const { return static_cast<int>(mPaintBuffers.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace sonvarex::ui
