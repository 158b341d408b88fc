#include "charts/ChartPlot.h"

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace sonvarex::ui {
namespace {

// A smoothed line, a filled band, a grid and labels: what blends with what lies under it.
void drawContent(QCustomPlot& plot, const std::function<void(QCustomPlot&)>& background)
{
    background(plot);
    plot.resize(400, 300);
    auto* line = plot.addGraph();
    auto* band = plot.addGraph();
    QVector<double> keys;
    QVector<double> values;
    for (int i = 0; i < 200; ++i) {
        keys.push_back(i * 0.05);
        values.push_back(std::sin(i * 0.05));
    }
    line->setData(keys, values);
    line->setPen(QPen(QColor(33, 150, 243), 2.5));
    line->setAntialiased(true);
    for (double& v : values)
        v *= 0.5;
    band->setData(keys, values);
    band->setBrush(QColor(244, 67, 54, 90));
    band->setPen(Qt::NoPen);
    plot.xAxis->setLabel(QStringLiteral("s"));
    // On the overlay layer, which the library draws into a buffer of its own.
    auto* note = new QCPItemText(&plot);
    note->setLayer(QStringLiteral("overlay"));
    note->setText(QStringLiteral("overlay"));
    note->setColor(QColor(120, 20, 160));
    note->position->setCoords(5.0, 0.5);
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
}

// The widget's picture with each background the library allows: the same as the library's own plot, within a
// level of rounding, in one buffer for all layers; a picture as background still shows, and a see-through colour
// is not made opaque.
TEST(ChartPlot, ShowsWhatTheLibrarysPlotShowsOnEveryBackground)
{
    QPixmap tiles(16, 16);
    tiles.fill(QColor(200, 230, 200));
    struct Case {
        const char* name;
        std::function<void(QCustomPlot&)> background;
        bool filled;  // the lowest buffer takes the background colour
        bool defined; // the library's own picture is: under a see-through one lies what the widget held before
    };
    const std::vector<Case> cases = {
        {"white", [](QCustomPlot&) {}, true, true},
        {"a colour", [](QCustomPlot& p) { p.setBackground(QBrush(QColor(250, 240, 200))); }, true, true},
        {"see-through", [](QCustomPlot& p) { p.setBackground(QBrush(QColor(250, 240, 200, 100))); }, false, false},
        {"a picture", [&tiles](QCustomPlot& p) { p.setBackground(tiles); }, false, true},
    };
    for (const Case& c : cases) {
        ChartPlot ours;
        QCustomPlot theirs;
        drawContent(ours, c.background);
        drawContent(theirs, c.background);
        EXPECT_TRUE(ours.hasBackgroundBuffer()) << c.name;
        EXPECT_EQ(ours.paintBufferCount(), 1) << c.name;
        EXPECT_EQ(ours.bottomFill(Qt::transparent) != QColor(Qt::transparent), c.filled) << c.name;
        if (!c.defined)
            continue;
        const QImage a = ours.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = theirs.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size()) << c.name;
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_LE(worst, 1) << c.name;
    }
}

// A resize gives the buffers new pixmaps: the lowest one stays the plot's own.
TEST(ChartPlot, KeepsItsBackgroundBufferThroughResizes)
{
    ChartPlot plot;
    plot.resize(200, 100);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    plot.resize(500, 400);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(plot.hasBackgroundBuffer());
    const QImage picture = plot.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(500, 400));
    EXPECT_EQ(QColor(picture.pixel(2, 2)), QColor(Qt::white));
}

} // namespace
} // namespace sonvarex::ui
