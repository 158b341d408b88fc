#include "charts/SpectrogramColorMap.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace sonvarex::ui {
namespace {

constexpr int columns = 160;
constexpr int rows = 120;

// Levels of -100 .. 0 dB that differ per column and row, so that a column coloured in the wrong place shows.
std::vector<float> levelsOf(int column, double shift = 0.0)
{
    std::vector<float> levels(rows);
    for (int r = 0; r < rows; ++r)
        levels[static_cast<std::size_t>(r)] = static_cast<float>(-100.0 + std::fmod(column * 7.0 + r * 3.0 + shift, 100.0));
    return levels;
}

// A plot with one spectrogram map, every column set and drawn once.
struct Plot {
    Plot()
    {
        plot.resize(400, 300);
        map = new SpectrogramColorMap(plot.xAxis, plot.yAxis); // the plot owns its plottables
        map->setGrid(columns, rows, QCPRange(0, 10), QCPRange(0, 1000));
        map->setLevelScale(0.0, 80.0);
        for (int c = 0; c < columns; ++c)
            map->setColumn(c, levelsOf(c));
        plot.replot();
    }
    QCustomPlot plot;
    SpectrogramColorMap* map;
};

TEST(SpectrogramColorMap, ANewColumnRecoloursThatColumnAloneAndMatchesAWholeRecolour)
{
    Plot live;
    ASSERT_EQ(live.map->lastColouredColumns(), columns) << "the first image is a whole one";
    const QImage before = live.map->mapImage();
    ASSERT_EQ(before.size(), QSize(columns, rows));

    live.map->setColumn(37, levelsOf(37, 50.0));
    std::vector<float> silent(rows, -std::numeric_limits<float>::infinity());
    silent[5] = std::nanf("");
    live.map->setColumn(38, silent);
    live.plot.replot();
    EXPECT_EQ(live.map->lastColouredColumns(), 2);
    const QImage after = live.map->mapImage();
    for (int x = 0; x < columns; ++x) {
        bool same = true;
        for (int y = 0; y < rows; ++y)
            same = same && before.pixel(x, y) == after.pixel(x, y);
        EXPECT_EQ(same, x != 37 && x != 38) << "column " << x;
    }

    // The same cells coloured at once: the image of the column-wise updates is that image, pixel for pixel.
    Plot whole;
    whole.map->setColumn(37, levelsOf(37, 50.0));
    whole.map->setColumn(38, silent);
    whole.map->setLevelScale(1.0, 80.0); // forces the whole recolour ...
    whole.map->setLevelScale(0.0, 80.0); // ... with the scale of the other
    whole.plot.replot();
    ASSERT_EQ(whole.map->lastColouredColumns(), columns);
    EXPECT_EQ(after, whole.map->mapImage());
    const QRgb lowest = perceptualGradient().color(0.0, QCPRange(0, 1));
    EXPECT_EQ(after.pixel(38, rows - 1), lowest) << "no level shows the lowest colour";
    EXPECT_EQ(after.pixel(38, rows - 1 - 5), lowest) << "no number shows the lowest colour";

    live.plot.replot();
    EXPECT_EQ(live.map->lastColouredColumns(), 0) << "a redraw without a new column colours none";
}

TEST(SpectrogramColorMap, AChangeOfScaleOrGridRecoloursEveryColumn)
{
    Plot live;
    live.map->setLevelScale(-10.0, 60.0);
    live.plot.replot();
    EXPECT_EQ(live.map->lastColouredColumns(), columns);
    // Below the range the lowest colour, above it the top one.
    std::vector<float> extremes(rows, -500.0f);
    extremes[0] = 500.0f;
    live.map->setColumn(0, extremes);
    live.plot.replot();
    const QImage image = live.map->mapImage();
    EXPECT_EQ(image.pixel(0, rows - 1), perceptualGradient().color(1.0, QCPRange(0, 1)));
    EXPECT_EQ(image.pixel(0, 0), perceptualGradient().color(0.0, QCPRange(0, 1)));

    live.map->setGrid(columns + 40, rows, QCPRange(0, 10), QCPRange(0, 1000));
    live.map->setColumn(3, levelsOf(3));
    live.plot.replot();
    EXPECT_EQ(live.map->lastColouredColumns(), columns + 40);
    EXPECT_EQ(live.map->mapImage().size(), QSize(columns + 40, rows));
}

// A live view reuses its oldest column for each new one: the image shows the ring from its first column on, as
// a whole recolour of the same cells in time order would, and colours only the columns set since.
TEST(SpectrogramColorMap, ARingOfColumnsIsDrawnFromItsFirstColumnRecolouringOnlyTheNewOnes)
{
    Plot ring;
    int restored = 0; // the columns set back at the end of the last turn
    for (const int first : {1, 37, 100, 0}) {
        SCOPED_TRACE(first);
        // The columns before first now hold the newest levels.
        for (int c = 0; c < first; ++c)
            ring.map->setColumn(c, levelsOf(c + columns));
        ring.map->setFirstColumn(first);
        ring.plot.replot();
        EXPECT_EQ(ring.map->lastColouredColumns(), std::max(first, restored));

        Plot ordered;
        for (int x = 0; x < columns; ++x) {
            const int c = (x + first) % columns;
            ordered.map->setColumn(x, levelsOf(c < first ? c + columns : c));
        }
        ordered.map->setLevelScale(1.0, 80.0);
        ordered.map->setLevelScale(0.0, 80.0);
        ordered.plot.replot();
        EXPECT_EQ(ring.map->mapImage(), ordered.map->mapImage());
        // Back to the columns of the first image for the next turn.
        for (int c = 0; c < first; ++c)
            ring.map->setColumn(c, levelsOf(c));
        restored = first;
    }
    // A whole recolour (a new scale) keeps the ring's order.
    ring.map->setFirstColumn(37);
    ring.map->setLevelScale(-5.0, 80.0);
    ring.plot.replot();
    ASSERT_EQ(ring.map->lastColouredColumns(), columns);
    Plot ordered;
    for (int x = 0; x < columns; ++x)
        ordered.map->setColumn(x, levelsOf((x + 37) % columns));
    ordered.map->setLevelScale(-5.0, 80.0);
    ordered.plot.replot();
    EXPECT_EQ(ring.map->mapImage(), ordered.map->mapImage());
}

TEST(PerceptualGradient, RunsFromDarkBlueToYellowGettingLighterAllTheWay)
{
    QCPColorGradient gradient = perceptualGradient();
    double last = -1.0;
    for (int i = 0; i <= 20; ++i) {
        const QColor colour = QColor::fromRgb(gradient.color(i / 20.0, QCPRange(0, 1)));
        const double lightness = 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
        EXPECT_GT(lightness, last) << i;
        last = lightness;
    }
    const QColor bottom = QColor::fromRgb(gradient.color(0.0, QCPRange(0, 1)));
    const QColor top = QColor::fromRgb(gradient.color(1.0, QCPRange(0, 1)));
    EXPECT_GT(bottom.blue(), bottom.green());
    EXPECT_GT(top.red(), top.blue());
    EXPECT_GT(top.green(), top.blue());
}

} // namespace
} // namespace sonvarex::ui
