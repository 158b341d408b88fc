#include "charts/LevelHistoryChart.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

#include "charts/ChartInput.h"
#include "engine/ManualScheduler.h"
#include "engine/analysis/IntegratingSoundLevelMeter.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::processEventsFor;

// A calibrated microphone's meter, A-weighted, in intervals of a second, fed a tone that goes on in phase: 1 kHz,
// where A weighs 0 dB, at a rate the test can feed an hour of.
class LevelHistoryChartView : public ::testing::Test {
protected:
    static constexpr int rate = 8000;

    LevelHistoryChartView()
    {
        settings.cpbWeight = AcousticWeightingMode::A;
        settings.slmInterval = 1;
        meter.configure(SignalInfo{rate, "Pa"}, settings, preferences);
        chart = std::make_unique<LevelHistoryChart>(scheduler, AppLocalizations::english());
        chart->resize(720, 480);
        chart->show();
    }

    void tone(double level, double seconds)
    {
        const double amplitude = std::sqrt(2.0) * 2e-5 * std::pow(10.0, level / 20.0);
        const auto total = static_cast<std::int64_t>(std::llround(seconds * rate));
        for (std::int64_t done = 0; done < total; done += rate / 10) {
            std::vector<double> values(rate / 10);
            for (auto& v : values)
                v = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(phase++) / rate);
            meter.push(std::make_shared<const std::vector<double>>(std::move(values)), rate / 10, time);
        }
    }

    void show(bool slow = true)
    {
        chart->setSurvey(&meter.survey, 0, AcousticWeightingMode::A, slow);
        settle();
    }

    void settle() const { chart->plot()->replot(QCustomPlot::rpImmediateRefresh); }

    static std::vector<ChartPoint> stepsOf(const NoiseSurvey& survey, double SurveyInterval::*level)
    {
        std::vector<ChartPoint> steps;
        for (const SurveyInterval& interval : survey.intervals()) {
            const double start = static_cast<double>(interval.index);
            steps.push_back({start, interval.*level});
            steps.push_back({start + 1.0, interval.*level});
        }
        return steps;
    }

    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    AnalysisSettings settings;
    PreferencesStore preferences;
    IntegratingSoundLevelMeter meter;
    LocalDateTime time{2026, 3, 5, 7, 8, 9, 0, 0};
    std::int64_t phase = 0;
    std::unique_ptr<LevelHistoryChart> chart;
};

// Three seconds at 94 dB and two at 74: the curves hold every reading of the history, the steps stand from each
// interval's start to its end at its Leq and at its Fast maximum, and the time axis shows the first hour.
TEST_F(LevelHistoryChartView, TheCurvesHoldTheHistoryAndTheStepsStandWhereTheIntervalsAre)
{
    tone(94.0, 3.0);
    tone(74.0, 2.0);
    show();
    const NoiseSurvey& survey = meter.survey;
    const LevelHistoryView& view = chart->view();
    ASSERT_EQ(survey.finishedCount(), 5);
    ASSERT_EQ(view.fast.points.size(), survey.history().size());
    ASSERT_EQ(view.slow.points.size(), survey.history().size());
    for (std::size_t i = 0; i < survey.history().size(); ++i) {
        const LevelHistory::Reading reading = survey.history().at(i);
        EXPECT_EQ(view.fast.points[i], (ChartPoint{reading.time, reading.fast})) << i;
        EXPECT_EQ(view.slow.points[i], (ChartPoint{reading.time, reading.slow})) << i;
    }
    EXPECT_EQ(view.equivalent.points, stepsOf(survey, &SurveyInterval::equivalentLevel));
    EXPECT_EQ(view.fastMax.points, stepsOf(survey, &SurveyInterval::fastMax));
    EXPECT_NEAR(view.equivalent.points[2 * 1].y, 94.0, 0.1);
    EXPECT_NEAR(view.equivalent.points[2 * 4].y, 74.0, 0.1);
    EXPECT_EQ(view.time.min, 0.0);
    EXPECT_EQ(view.time.max, 3600.0);
    EXPECT_LT(view.level.min, 74.0);
    EXPECT_GT(view.level.max, 94.0);
    EXPECT_EQ(chart->titleText(), QStringLiteral("History (dB(A))"));
    const QCPRange drawn = chart->plot()->xAxis->range();
    EXPECT_EQ(drawn.lower, 0.0);
    EXPECT_EQ(drawn.upper, 3600.0);
    EXPECT_EQ(chart->plot()->graph(3)->data()->size(), static_cast<int>(survey.history().size()));

    // The pointer at 3.5 s reads the reading there and the fourth interval's levels, as the value rows write them.
    const LevelHistory::Reading at = survey.history().at(34); // the 35th reading, at 3.5 s
    ASSERT_DOUBLE_EQ(at.time, 3.5);
    const SurveyInterval& fourth = survey.intervals()[3];
    EXPECT_EQ(chart->readout(3.52),
              (std::vector<std::string>{"00:00:03", "LAF " + levelNumber(at.fast, nullptr) + " dB(A)",
                                        "LAS " + levelNumber(at.slow, nullptr) + " dB(A)",
                                        "LAeq,1 s " + levelNumber(fourth.equivalentLevel, nullptr) + " dB(A)",
                                        "LAFmax " + levelNumber(fourth.fastMax, nullptr) + " dB(A)"}));
    EXPECT_EQ(chart->readout(6.0).back(), "LAFmax -- dB(A)") << "an interval not finished has no levels yet";
    show(false);
    EXPECT_TRUE(chart->view().slow.points.empty()) << "the Slow level where the page hides it";
    EXPECT_EQ(chart->readout(3.52).size(), 4u);
}

// Past an hour the view follows the run's last hour, its curve reduced to the plot's columns; the wheel zooms the
// time about the pointer, a drag pans it and the view stays there as the run goes on; a double click follows the
// run again.
TEST_F(LevelHistoryChartView, TheTimeAxisFollowsTheLastHourUntilMovedAndZoomsAndPansAsTheOtherCharts)
{
    tone(70.0, 3700.0);
    show();
    const LevelHistoryView& view = chart->view();
    const double last = meter.survey.history().at(meter.survey.history().size() - 1).time;
    ASSERT_NEAR(last, 3700.0, 0.1);
    EXPECT_DOUBLE_EQ(view.time.max, last);
    EXPECT_DOUBLE_EQ(view.time.min, last - 3600.0);
    ASSERT_FALSE(view.fast.points.empty());
    EXPECT_LT(view.fast.points.size(), 4u * 720u) << "reduced to the columns";
    EXPECT_LE(view.fast.points.front().x, view.time.min);
    EXPECT_EQ(view.fast.points.back().x, last);
    EXPECT_EQ(view.equivalent.points.front().x, 100.0) << "the oldest interval held, at the axis's start";
    EXPECT_EQ(view.equivalent.points.back().x, 3700.0);

    // Two notches about the middle of the plot: the time there stays under the pointer, the span 1.44 times smaller.
    const QCPAxisRect* rect = chart->plot()->axisRect();
    const QPointF middle = rect->rect().center();
    const double under = chart->plot()->xAxis->pixelToCoord(middle.x());
    QWheelEvent wheel(middle, chart->plot()->mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->plot(), &wheel);
    settle();
    EXPECT_FALSE(chart->timeAxis().autoScale);
    EXPECT_NEAR(view.time.max - view.time.min, 3600.0 / 1.44, 1e-6);
    EXPECT_NEAR(chart->plot()->xAxis->pixelToCoord(middle.x()), under, 1e-6);
    processEventsFor(ChartInput::wheelGestureEnd.count() + 50);

    // A drag to the right shows earlier times; the run going on leaves the view where it is.
    const AxisRange zoomed = view.time;
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, chart->plot()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(chart->plot(), &event);
    };
    send(QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, middle + QPointF(25.0 * step, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, middle + QPointF(100, 0), Qt::LeftButton, Qt::NoButton);
    settle();
    const double shift = 100.0 * (zoomed.max - zoomed.min) / rect->width();
    EXPECT_NEAR(view.time.min, zoomed.min - shift, 1e-6);
    EXPECT_NEAR(view.time.max, zoomed.max - shift, 1e-6);
    const AxisRange panned = view.time;
    tone(70.0, 2.0);
    scheduler.advance(LevelHistoryChart::refreshPeriod);
    EXPECT_EQ(view.time.min, panned.min);
    EXPECT_EQ(view.time.max, panned.max);

    QTest::mouseDClick(chart->plot(), Qt::LeftButton, {}, middle.toPoint());
    settle();
    EXPECT_TRUE(chart->timeAxis().autoScale);
    EXPECT_NEAR(view.time.max, 3702.0, 0.1);
    EXPECT_DOUBLE_EQ(view.time.max - view.time.min, 3600.0);
}

} // namespace
} // namespace sonvarex::ui
