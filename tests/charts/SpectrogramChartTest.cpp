#include "charts/SpectrogramChart.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "charts/SpectrogramColorMap.h"
#include "engine/ManualScheduler.h"
#include "engine/record/RecordSpectrogramJob.h"
#include "model/AnalysisSettings.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

// 51 lines 20 Hz apart: a frame of 0.05 s. Every line at 1e-3 (-60 dB re 1) but the tone's, at 1 (0 dB).
SpectrumResult frameWithTone(double toneHz)
{
    SpectrumResult frame;
    frame.xUnit = "Hz";
    for (int j = 0; j <= 50; ++j) {
        frame.x.push_back(20.0 * j);
        frame.y.push_back(std::abs(20.0 * j - toneHz) < 1e-9 ? 1.0 : 1e-3);
    }
    return frame;
}

double decibels(double x)
{
    return 20.0 * std::log10(x);
}

// Ten seconds of 0.05 s frames on 100 rows of 10 Hz: one column per frame.
struct LiveChart {
    LiveChart()
        : spectrogram(std::make_shared<Spectrogram>(SpectrogramRows(0.0, 1010.0, AxisMode::linear, 101), 10.0,
                                                    decibels))
    {
        chart = std::make_unique<SpectrogramChart>(scheduler, AppLocalizations::english());
        chart->resize(800, 500);
        chart->show();
        chart->setViewSettings({10.0, 0.0, 80.0});
        chart->setLive(spectrogram, "Spectrogram", "dB");
    }
    // Frames from..to (excluded) at 0.05 s each with the tone.
    void add(int from, int to, double toneHz)
    {
        for (int k = from; k < to; ++k)
            spectrogram->addFrame(frameWithTone(toneHz), 0.05 * k);
        chart->refresh();
        chart->plot()->replot();
    }
    QPointF at(double seconds, double hz) const
    {
        return {chart->plot()->xAxis->coordToPixel(seconds), chart->plot()->yAxis->coordToPixel(hz)};
    }
    ManualScheduler scheduler;
    std::shared_ptr<Spectrogram> spectrogram;
    std::unique_ptr<SpectrogramChart> chart;
};

// A chart for a whole record's grids, with a fixed colour scale: 0 dB at its top, 80 dB below.
struct RecordChart {
    RecordChart()
    {
        chart.resize(800, 600);
        chart.show();
        chart.setViewSettings({10.0, 0.0, 80.0});
    }
    ManualScheduler scheduler;
    SpectrogramChart chart{scheduler, AppLocalizations::english()};
};

TEST(SpectrogramChart, AToneThatStepsShowsItsStepInTheColumnAndRowOfItsFrames)
{
    LiveChart live;
    live.add(0, 100, 200.0);
    live.add(100, 200, 600.0);
    const SpectrogramColorMap* map = live.chart->colorMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->data()->keySize(), 200);
    ASSERT_EQ(map->data()->valueSize(), 101);
    // The perceptual palette, not the library's own, on the map and its scale.
    EXPECT_EQ(map->gradient().color(1.0, QCPRange(0, 1)), perceptualGradient().color(1.0, QCPRange(0, 1)));
    EXPECT_EQ(map->gradient().color(0.3, QCPRange(0, 1)), perceptualGradient().color(0.3, QCPRange(0, 1)));
    // Frame k fills column k; 200 Hz lies in row 20 (200 .. 210 Hz), 600 Hz in row 60.
    struct Case {
        int column;
        int row;
        double level;
    };
    const Case cases[] = {{0, 20, 0.0},    {99, 20, 0.0},  {99, 60, -60.0}, {100, 60, 0.0},
                          {100, 20, -60.0}, {199, 60, 0.0}, {199, 0, -60.0}, {25, 99, -60.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(map->data()->cell(c.column, c.row), c.level, 1e-4) << c.column << ", " << c.row;
}

TEST(SpectrogramChart, TheWindowMovesWithTheNewestFrameColouringOnlyTheNewColumns)
{
    LiveChart live;
    live.add(0, 200, 200.0);
    EXPECT_NEAR(live.chart->timeRange().lower, 0.0, 1e-9);
    EXPECT_NEAR(live.chart->timeRange().upper, 10.0, 1e-9);
    live.add(200, 260, 400.0);
    EXPECT_EQ(live.chart->colorMap()->lastColouredColumns(), 60) << "the scale is fixed: no other column changes";
    EXPECT_NEAR(live.chart->timeRange().lower, 3.0, 1e-9) << "the last 10 s";
    EXPECT_NEAR(live.chart->timeRange().upper, 13.0, 1e-9);

    // The cursor reads the cell under the pointer: its centre's time and frequency (columns of 0.05 s, rows of
    // 10 Hz), written with the preferences' four digits.
    struct Case {
        double seconds;
        double hz;
        QStringList lines;
    };
    const Case cases[] = {
        {3.04, 202.0, {"3.025 s", "205 Hz", "0 dB"}},
        {9.93, 408.0, {"9.925 s", "405 Hz", "-60 dB"}},
        {12.94, 401.0, {"12.93 s", "405 Hz", "0 dB"}},
        {12.91, 209.0, {"12.93 s", "205 Hz", "-60 dB"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(live.chart->cursorLines(live.at(c.seconds, c.hz)), c.lines) << c.seconds << " s " << c.hz << " Hz";
    EXPECT_TRUE(live.chart->cursorLines(live.at(2.0, 205.0)).isEmpty()) << "before the window";

    // A resting pointer reads the columns that move under it.
    const QPointF resting = live.at(12.95, 405.0);
    QMouseEvent move(QEvent::MouseMove, resting, live.chart->plot()->mapToGlobal(resting), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(live.chart->plot(), &move);
    EXPECT_TRUE(live.chart->tooltipText().contains("12.93 s")) << live.chart->tooltipText().toStdString();
    EXPECT_TRUE(live.chart->tooltipText().contains("0 dB"));
    live.add(260, 280, 600.0);
    EXPECT_TRUE(live.chart->tooltipText().contains("13.93 s")) << live.chart->tooltipText().toStdString();
    EXPECT_TRUE(live.chart->tooltipText().contains("-60 dB"));

    // A replay that goes back starts over.
    live.add(0, 10, 600.0);
    EXPECT_NEAR(live.chart->timeRange().upper, 0.5, 1e-9);
    EXPECT_EQ(live.chart->cursorLines(live.at(0.25, 605.0)).value(2), "0 dB");
}

TEST(SpectrogramChart, AnAutomaticTopFollowsTheHighestLevelInStepsAndAManualOneStays)
{
    LiveChart live;
    live.chart->setViewSettings({10.0, std::nullopt, 50.0});
    live.add(0, 10, 200.0);
    // The highest level is 0 dB: the top is 0, the scale 50 dB below it.
    EXPECT_DOUBLE_EQ(live.chart->levelRange().lower, -50.0);
    EXPECT_DOUBLE_EQ(live.chart->levelRange().upper, 0.0);

    SpectrumResult louder = frameWithTone(300.0);
    louder.y[15] = std::pow(10.0, 13.0 / 20.0); // 13 dB
    live.spectrogram->addFrame(louder, 0.5);
    live.chart->refresh();
    EXPECT_DOUBLE_EQ(live.chart->levelRange().upper, 20.0) << "13 dB rounded up to the next 10";

    live.chart->setViewSettings({10.0, 94.5, 30.0});
    EXPECT_DOUBLE_EQ(live.chart->levelRange().lower, 64.5);
    EXPECT_DOUBLE_EQ(live.chart->levelRange().upper, 94.5);
    live.chart->plot()->replot();
    live.add(11, 12, 200.0);
    EXPECT_EQ(live.chart->colorMap()->lastColouredColumns(), 1);
}

TEST(SpectrogramChart, FewFramesFillEveryColumnTheyLast)
{
    // Frames of 1 s over a 10 s span: fewer than a grid's least columns, so each takes the columns of its time.
    ManualScheduler scheduler;
    const auto spectrogram = std::make_shared<Spectrogram>(SpectrogramRows(1.0, 1000.0, AxisMode::log, 120), 10.0,
                                                           decibels);
    SpectrogramChart chart(scheduler, AppLocalizations::english());
    chart.resize(800, 500);
    chart.show();
    chart.setViewSettings({10.0, 0.0, 80.0});
    chart.setLive(spectrogram, "Spectrogram", "dB");
    SpectrumResult frame;
    frame.xUnit = "Hz";
    for (int j = 0; j <= 1000; ++j) {
        frame.x.push_back(j);
        frame.y.push_back(j == 100 ? 1.0 : 1e-3);
    }
    for (int k = 0; k < 3; ++k)
        spectrogram->addFrame(frame, k);
    chart.refresh();
    chart.plot()->replot();
    const auto* map = chart.colorMap();
    ASSERT_EQ(map->data()->keySize(), SpectrogramChart::leastCells);
    // 100 Hz on a log axis of 1 .. 1000 Hz lies two thirds up; the frames cover 0 .. 3 s of the window's 10.
    const auto at = [&chart](double t, double hz) {
        return QPointF(chart.plot()->xAxis->coordToPixel(t), chart.plot()->yAxis->coordToPixel(std::log10(hz)));
    };
    for (const double t : {0.05, 1.55, 2.95})
        EXPECT_EQ(chart.cursorLines(at(t, 102.0)).value(2), "0 dB") << t;
    // A frame wider than a column is one cell: the cursor reads the frame's centre, and its row's.
    EXPECT_EQ(chart.cursorLines(at(1.05, 101.0)).mid(0, 2), QStringList({"1.5 s", "102.9 Hz"}));
    EXPECT_EQ(chart.cursorLines(at(1.95, 104.0)).mid(0, 2), QStringList({"1.5 s", "102.9 Hz"}));
    EXPECT_EQ(chart.cursorLines(at(2.95, 50.0)).value(2), "-60 dB");
    // The window ends with the column of the newest frame's end; before the first frame the cells hold no level.
    const double column = 10.0 / SpectrogramChart::leastCells;
    EXPECT_GE(chart.timeRange().upper, 3.0);
    EXPECT_LT(chart.timeRange().upper, 3.0 + column);
    EXPECT_NEAR(chart.timeRange().upper - chart.timeRange().lower, 10.0, 1e-9);
    EXPECT_EQ(chart.cursorLines(at(-5.0, 102.0)).value(2), "--");
}

TEST(SpectrogramChart, AWholeRecordShowsEachInputInALaneOfItsOwn)
{
    RecordChart shown;
    SpectrogramChart& chart = shown.chart;
    RecordSpectrogram record;
    record.columns = 4;
    record.rows = 10;
    record.framesPerColumn = 5;
    record.frameSeconds = 0.5; // 2.5 s a column
    // Input 0 has its level in row c of column c, input 1 in row 9 - c.
    for (int input = 0; input < 2; ++input) {
        std::vector<float> cells(40, -70.0f);
        for (int c = 0; c < 4; ++c)
            cells[static_cast<std::size_t>(c * 10 + (input == 0 ? c : 9 - c))] = -10.0f;
        record.levels.push_back(cells);
    }
    const SpectrogramRows rows(0.0, 100.0, AxisMode::linear, 10);
    chart.setRecord(record, rows, {1, 0}, {"CH2", "CH1"}, "Spectrogram", "dB");
    chart.plot()->replot();
    ASSERT_EQ(chart.laneCount(), 2);
    EXPECT_NEAR(chart.timeRange().upper, 10.0, 1e-9);
    // Lane 0 shows input 1: column 0 (0 .. 2.5 s) has its level in row 9 (90 .. 100 Hz).
    for (int lane = 0; lane < 2; ++lane) {
        const QCPAxisRect* rect = chart.colorMap(lane)->keyAxis()->axisRect();
        const auto at = [rect](double t, double hz) {
            return QPointF(rect->axis(QCPAxis::atBottom)->coordToPixel(t), rect->axis(QCPAxis::atLeft)->coordToPixel(hz));
        };
        const double loud = lane == 0 ? 95.0 : 5.0;
        const double quiet = lane == 0 ? 5.0 : 95.0;
        EXPECT_EQ(chart.cursorLines(at(1.0, loud)), QStringList({"1.25 s", QString::number(loud) + " Hz", "-10 dB"}))
            << lane;
        EXPECT_EQ(chart.cursorLines(at(1.0, quiet)).value(2), "-70 dB") << lane;
        EXPECT_EQ(chart.cursorLines(at(8.0, lane == 0 ? 65.0 : 35.0)).value(2), "-10 dB") << lane;
    }
    // Back to one input.
    chart.setRecord(record, rows, {0}, {}, "Spectrogram", "dB");
    EXPECT_EQ(chart.laneCount(), 1);
    EXPECT_EQ(chart.plot()->axisRectCount(), 1);
}

// 16 frames of 0.25 s in 3 columns: frame k in column floor(3 k / 16), 16 / 3 frames a column, which the job's
// framesPerColumn rounds up to 6. The columns span the 4 s of the frames, not 3 x 6 frames: a mark or the cursor
// at 3.5 s lies in the last column, which holds frames 11 to 15 (2.75 .. 4 s).
TEST(SpectrogramChart, AWholeRecordsColumnsSpanTheTimeOfItsFrames)
{
    RecordChart shown;
    SpectrogramChart& chart = shown.chart;
    RecordSpectrogram record;
    record.columns = 3;
    record.rows = 10;
    record.framesPerColumn = 6;
    record.frameSeconds = 0.25;
    record.seconds = 4.0;
    std::vector<float> cells(30, -70.0f);
    cells[2 * 10 + 5] = -10.0f; // the last column, 50 .. 60 Hz
    record.levels.push_back(cells);
    chart.setRecord(record, SpectrogramRows(0.0, 100.0, AxisMode::linear, 10), {0}, {}, "Spectrogram", "dB");
    chart.plot()->replot();
    EXPECT_NEAR(chart.timeRange().upper, 4.0, 1e-9);
    const QCPAxisRect* rect = chart.colorMap()->keyAxis()->axisRect();
    const QPointF at(rect->axis(QCPAxis::atBottom)->coordToPixel(3.0),
                     rect->axis(QCPAxis::atLeft)->coordToPixel(55.0));
    EXPECT_EQ(chart.cursorLines(at).value(2), "-10 dB");
    // The first and last cells are drawn whole, out to the axes' ends: near 0 s and 4 s, 0 Hz and 100 Hz the
    // plot shows a cell's colour, not the background.
    const QImage image = chart.plot()->toPixmap().toImage();
    const QRgb background = image.pixel(2, 2);
    for (const auto& [t, hz] : {std::pair{0.05, 55.0}, std::pair{3.95, 55.0}, std::pair{2.0, 1.0}, std::pair{2.0, 99.0}}) {
        const QPoint pixel(static_cast<int>(rect->axis(QCPAxis::atBottom)->coordToPixel(t)),
                           static_cast<int>(rect->axis(QCPAxis::atLeft)->coordToPixel(hz)));
        EXPECT_NE(image.pixel(pixel), background) << t << " s " << hz << " Hz";
    }
}

// A level near 0 dB is written as a plain decimal, never with a prefix that would read as another level.
TEST(SpectrogramChart, TheCursorWritesALevelNearZeroAsAPlainDecimal)
{
    RecordChart shown;
    SpectrogramChart& chart = shown.chart;
    const std::vector<std::pair<float, QString>> cases = {
        {-0.25f, "-0.25 dB"}, {-0.5f, "-0.5 dB"}, {0.125f, "0.125 dB"}, {0.0f, "0 dB"}, {-40.5f, "-40.5 dB"}};
    RecordSpectrogram record;
    record.columns = static_cast<int>(cases.size());
    record.rows = 1;
    record.framesPerColumn = 1;
    record.frameSeconds = 1.0;
    record.seconds = static_cast<double>(cases.size());
    std::vector<float> cells;
    for (const auto& c : cases)
        cells.push_back(c.first);
    record.levels.push_back(cells);
    chart.setRecord(record, SpectrogramRows(0.0, 100.0, AxisMode::linear, 1), {0}, {}, "Spectrogram", "dB");
    chart.plot()->replot();
    const QCPAxisRect* rect = chart.colorMap()->keyAxis()->axisRect();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const QPointF at(rect->axis(QCPAxis::atBottom)->coordToPixel(static_cast<double>(k) + 0.5),
                         rect->axis(QCPAxis::atLeft)->coordToPixel(50.0));
        EXPECT_EQ(chart.cursorLines(at).value(2), cases[k].second) << k;
    }
}

// A record of 5.3 s in frames of 0.6826 s (32768 samples at 48 kHz): 8 frames, the last one zero-padded past the
// record's end. The axis ends with the record's last sample, the last column reaches it, and a mark near the end
// is on the chart.
TEST(SpectrogramChart, AWholeRecordsAxisEndsWithItsLastSample)
{
    RecordChart shown;
    SpectrogramChart& chart = shown.chart;
    RecordSpectrogram record;
    record.columns = 8;
    record.rows = 10;
    record.framesPerColumn = 1;
    record.frameSeconds = 32768.0 / 48000.0;
    record.columnSeconds = record.frameSeconds;
    record.seconds = 5.3;
    std::vector<float> cells(80, -70.0f);
    cells[7 * 10 + 5] = -10.0f; // the last, partial frame
    record.levels.push_back(cells);
    chart.setMarks({5.25}, std::nullopt);
    chart.setRecord(record, SpectrogramRows(0.0, 100.0, AxisMode::linear, 10), {0}, {}, "Spectrogram", "dB");
    chart.plot()->replot();
    EXPECT_DOUBLE_EQ(chart.timeRange().upper, 5.3);
    const QCPAxisRect* rect = chart.colorMap()->keyAxis()->axisRect();
    EXPECT_DOUBLE_EQ(rect->axis(QCPAxis::atBottom)->range().upper, 5.3);
    const auto at = [rect](double t, double hz) {
        return QPointF(rect->axis(QCPAxis::atBottom)->coordToPixel(t), rect->axis(QCPAxis::atLeft)->coordToPixel(hz));
    };
    EXPECT_EQ(chart.cursorLines(at(5.28, 55.0)).value(2), "-10 dB");
    ASSERT_EQ(chart.marks().size(), 1u);
    const auto* line = qobject_cast<QCPItemStraightLine*>(chart.marks().front());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(rect->rect().contains(QPoint(static_cast<int>(line->point1->pixelPosition().x()), rect->rect().center().y())));
}

// The marks on every lane: a line at each mark's time, the A-B span shaded between its times, over the full
// height of the lane; a new record keeps them, new marks replace them.
TEST(SpectrogramChart, AWholeRecordShowsTheMarksAndTheABSpanOnEveryLane)
{
    RecordChart shown;
    SpectrogramChart& chart = shown.chart;
    RecordSpectrogram record;
    record.columns = 4;
    record.rows = 10;
    record.framesPerColumn = 5;
    record.frameSeconds = 0.5;
    record.seconds = 10.0;
    record.levels.assign(2, std::vector<float>(40, -20.0f));
    const SpectrogramRows rows(0.0, 100.0, AxisMode::linear, 10);
    chart.setMarks({2.0, 7.5}, std::make_pair(2.0, 7.5));
    chart.setRecord(record, rows, {0, 1}, {}, "Spectrogram", "dB");
    chart.plot()->replot();
    ASSERT_EQ(chart.marks().size(), 8u) << "two span bars and two lines on each of two lanes";
    std::vector<double> lineTimes;
    int shades = 0;
    for (QCPAbstractItem* item : chart.marks()) {
        if (auto* line = qobject_cast<QCPItemStraightLine*>(item)) {
            EXPECT_DOUBLE_EQ(line->point1->coords().x(), line->point2->coords().x());
            lineTimes.push_back(line->point1->coords().x());
            // Vertical in its lane: the same pixel column as the time on the lane's own axis.
            EXPECT_NEAR(line->point1->pixelPosition().x(),
                        line->clipAxisRect()->axis(QCPAxis::atBottom)->coordToPixel(line->point1->coords().x()), 0.5);
        } else if (auto* shade = qobject_cast<QCPItemRect*>(item)) {
            ++shades;
            EXPECT_DOUBLE_EQ(shade->topLeft->coords().x(), 2.0);
            EXPECT_DOUBLE_EQ(shade->bottomRight->coords().x(), 7.5);
            // Along the lane's edges only, so the span's cells keep their colours.
            const double top = shade->topLeft->coords().y();
            const double bottom = shade->bottomRight->coords().y();
            EXPECT_TRUE((top == 0.0 && bottom < 0.1) || (top > 0.9 && bottom == 1.0)) << top << " " << bottom;
        }
    }
    EXPECT_EQ(lineTimes, (std::vector{2.0, 7.5, 2.0, 7.5}));
    EXPECT_EQ(shades, 4);

    chart.setMarks({3.0}, std::nullopt);
    ASSERT_EQ(chart.marks().size(), 2u);
    EXPECT_EQ(chart.plot()->itemCount(), 2);
    chart.setRecord(record, rows, {0}, {}, "Spectrogram", "dB");
    EXPECT_EQ(chart.marks().size(), 1u);
    EXPECT_EQ(chart.plot()->itemCount(), 1);
}

// The tool's dialog: Cancel changes nothing; a manual top starts from the top shown, typed values past their
// bounds take the bound, and OK hands every edit to the page.
TEST(SpectrogramChart, TheColourScaleDialogHandsBackItsEditsOnlyOnOk)
{
    using sonvarex::testing::clickButton;
    using sonvarex::testing::findByText;
    using sonvarex::testing::onNextModal;
    LiveChart live;
    live.chart->setViewSettings({10.0, std::nullopt, 80.0});
    live.add(0, 10, 200.0);
    std::vector<SpectrogramViewSettings> handed;
    live.chart->setOnEdited([&handed](const SpectrogramViewSettings& edited) { handed.push_back(edited); });
    const auto type = [](QWidget* dialog, const QString& row, const QString& text) {
        onNextModal([text](QWidget* input) {
            input->findChild<QLineEdit*>()->setText(text);
            clickButton(input, "OK");
        });
        QTest::mouseClick(findByText(dialog, row)->parentWidget(), Qt::LeftButton);
    };

    onNextModal([&](QWidget* dialog) {
        type(dialog, "Span (s)", "30");
        clickButton(dialog, "Cancel");
    });
    live.chart->editViewSettings();
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(live.chart->viewSettings().span, 10.0);

    onNextModal([&](QWidget* dialog) {
        type(dialog, "Span (s)", "600");
        onNextModal([](QWidget* choice) { clickButton(choice, "Manual"); });
        QTest::mouseClick(findByText(dialog, "Top")->parentWidget(), Qt::LeftButton);
        EXPECT_NE(findByText(dialog, "0"), nullptr) << "the automatic top shown, 0 dB";
        type(dialog, "Top (dB)", "94.5");
        type(dialog, "Range (dB)", "0");
        clickButton(dialog, "OK");
    });
    live.chart->editViewSettings();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].span, maxSpectrogramSpan);
    EXPECT_EQ(handed[0].top, 94.5);
    EXPECT_EQ(handed[0].range, 1.0) << "the least range";
    EXPECT_DOUBLE_EQ(live.chart->levelRange().upper, 94.5);
    EXPECT_DOUBLE_EQ(live.chart->levelRange().lower, 93.5);
}

} // namespace
} // namespace sonvarex::ui
