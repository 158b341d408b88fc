/*
 * Drives the spectrum, band, time and spectrogram charts and the axis dialog as a user would, and
 * checks what they show and store. Inputs are made by hand: a result object or a block of samples
 * is put into an analyser, the chart is refreshed directly or by advancing a ManualScheduler, and
 * the test then reads the chart's state, its plot or the painted pixels. Wheel, mouse and touch
 * events go straight to the plot widget. Modal dialogs block their caller, so the handler that
 * answers one is registered before the call that opens it. Axis settings pass through the shared
 * preferences, which tests fill before they build the chart that is to use them.
 */
#include <qcustomplot.h>

#include <QApplication>
#include <QPicture>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "charts/AxisSettingsDialog.h"
#include "charts/BandChart.h"
#include "charts/ChartInput.h"
#include "charts/SpectrogramChart.h"
#include "charts/SpectrumChart.h"
#include "charts/TimeChart.h"
#include "engine/ManualScheduler.h"
#include "engine/analysis/Chains.h"
#include "model/SampleRates.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::clickButton;
using sonvarex::testing::onNextModal;
using sonvarex::testing::processEventsFor;

// The amplitudes swing between 1e-5 and 2.01e-3, so each is positive and can lie on a log axis.
// The first line is at 0 Hz, which a log frequency axis cannot show; several tests count on that.
// Each call returns a new object, and a chart rebuilds for a new object even when its numbers are
// the same.
SpectrumResultPtr spectrumOf(std::int64_t lines, double rate = 48000.0)
{
    auto result = std::make_shared<SpectrumResult>();
    result->xUnit = "Hz";
    result->label = "g";
    result->lines = lines;
    const double step = rate / lengthOfLines(static_cast<double>(lines));
    for (std::int64_t j = 0; j < lines; ++j) {
        result->x.push_back(step * static_cast<double>(j));
        result->y.push_back(1e-3 * (1.0 + std::sin(0.05 * static_cast<double>(j))) + 1e-5);
    }
    return result;
}

// The angle is in eighths of a degree, so the default of 120 is one notch of 15 degrees forward,
// and -240 is two notches back. sendEvent delivers at once, so the chart's state can be read as
// soon as this returns.
void sendWheel(QWidget* target, QPointF at, Qt::KeyboardModifiers modifiers, int eighths = 120)
{
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Follows Qt's rule for the two button arguments: a move names no button of its own, while a press
// or release names the left one. The buttons argument is what is held after the event, so callers
// pass LeftButton for a press or a drag step and NoButton for a release or a plain hover.
void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// One vibration chain with a 1000-line spectrum, shown in a 640 by 420 chart with manual axes: x
// logarithmic over three decades, y linear from -1 to 3. Tests that need other preferences set
// them and build a chart of their own, or replace the one here.
class SpectrumChartInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Manual axes, so that a drag moves them.
        auto& preferences = getPreferences();
        // The last value is the automatic flag; false keeps the range where it is put. This comes
        // before the chart is built, because the chart starts from the stored axes.
        preferences.fftAxisX = {10.0, 10000.0, AxisMode::log, false};
        preferences.fftAxisY = {-1.0, 3.0, AxisMode::linear, false};
        chains.push_back(makeProcessingChain(ChainKind::Vibration));
        // The cast relies on the chain having been made with the Vibration kind just above.
        fft = &static_cast<VibrationChain&>(*chains[0]).fft;
        fft->result = spectrumOf(1000);
        chart = std::make_unique<SpectrumChart>(scheduler, AppLocalizations::english());
        chart->setAnalyzers(chains, {fft});
        chart->resize(640, 420);
        chart->show();
        chart->refresh();
        // The layout is settled only by a replot. Without an immediate one the axis rectangle read
        // below could still be that of an earlier size, and pointer positions derived from it
        // would miss the plot area.
        chart->plot()->replot(QCustomPlot::rpImmediateRefresh);
        plot = chart->plot();
        rect = plot->axisRect()->rect();
    }

    // Reads the axes as they are at the time of the call. Taken before and after an event at the
    // same pixel, it tells whether the content under the pointer stayed put.
    QPointF valueUnder(QPointF pixel) const
    {
        return {plot->xAxis->pixelToCoord(pixel.x()), plot->yAxis->pixelToCoord(pixel.y())};
    }

    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    AnalysisChains chains;
    // Points into the chain held by chains, which must therefore outlive its use here and in the
    // chart.
    FftAnalyzer* fft = nullptr;
    // Declared after the scheduler and the chains it was given, so that it is destroyed before
    // them.
    std::unique_ptr<SpectrumChart> chart;
    // Belongs to the chart. A test that replaces the chart must read this again, and the rectangle
    // too if it uses it, since the old plot goes with the old chart.
    QCustomPlot* plot = nullptr;
    QRect rect;
};

TEST_F(SpectrumChartInput, WheelZoomsAboutThePointerOnTheAxesItsModifiersChoose)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool xZooms;
        bool yZooms;
    };
    const Case cases[] = {
        {"wheel alone: x", Qt::NoModifier, true, false},
        {"Shift: y", Qt::ShiftModifier, false, true},
        {"Ctrl: both", Qt::ControlModifier, true, true},
    };
    // Off the centre in both directions. A zoom about the middle of the plot would keep the value
    // at the centre fixed but would move the one here.
    const QPointF at(rect.left() + rect.width() * 0.3, rect.top() + rect.height() * 0.7);
    for (const auto& c : cases) {
        const auto x = chart->state().xAxis;
        const auto y = chart->state().yAxis;
        const QPointF before = valueUnder(at);
        sendWheel(plot, at, c.modifiers);
        const QPointF after = valueUnder(at);
        EXPECT_NEAR(after.x(), before.x(), 1e-9) << c.name;
        EXPECT_NEAR(after.y(), before.y(), 1e-9) << c.name;
        // The x axis is logarithmic, so its visible width is measured in decades: 10 to 10000
        // starts as 4 - 1 = 3. The y axis is linear and a plain difference serves.
        const double xSpan = std::log10(chart->state().xAxis.max) - std::log10(chart->state().xAxis.min);
        const double ySpan = chart->state().yAxis.max - chart->state().yAxis.min;
        // Compares two truths, so one line covers both outcomes: the span must have shrunk where
        // the modifier chooses the axis and must not have shrunk where it does not. The 1e-9 keeps
        // rounding from counting as a zoom.
        EXPECT_EQ(xSpan < std::log10(x.max) - std::log10(x.min) - 1e-9, c.xZooms) << c.name;
        EXPECT_EQ(ySpan < y.max - y.min - 1e-9, c.yZooms) << c.name;
        // Longer than the 300 ms after which a wheel gesture ends, so the next case starts a
        // gesture of its own instead of continuing this one with another modifier.
        processEventsFor(400);
    }
}

TEST_F(SpectrumChartInput, WheelStepsAtMovingPointersKeepEachPointFixed)
{
    const QPointF first(rect.left() + 100, rect.top() + 50);
    const QPointF second(rect.left() + 400, rect.top() + 250);
    sendWheel(plot, first, Qt::ControlModifier);
    const QPointF before = valueUnder(second);
    // No time passes between the two steps, so both belong to one gesture. The second one goes the
    // other way by two notches and at another place, and must turn about its own pointer, not
    // about the one the gesture began at.
    sendWheel(plot, second, Qt::ControlModifier, -240);
    const QPointF after = valueUnder(second);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
}

TEST_F(SpectrumChartInput, DragMovesTheContentWithThePointerWithoutAJumpAtItsStart)
{
    const QPointF press(rect.left() + 200, rect.top() + 150);
    // The value taken hold of. From here on it has to be found under the pointer after each move,
    // wherever the pointer is.
    const QPointF grabbed = valueUnder(press);
    const auto x = chart->state().xAxis;
    const auto y = chart->state().yAxis;
    sendMouse(plot, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // The press alone moves nothing.
    EXPECT_EQ(chart->state().xAxis.min, x.min);
    EXPECT_EQ(chart->state().yAxis.min, y.min);
    // The first step moves by exactly that step.
    const QPointF step = press + QPointF(1, 0);
    sendMouse(plot, QEvent::MouseMove, step, Qt::LeftButton);
    EXPECT_NEAR(valueUnder(step).x(), grabbed.x(), 1e-9);
    EXPECT_NEAR(valueUnder(step).y(), grabbed.y(), 1e-9);
    // Measured from the press, not from the last step, and in both directions at once. The same
    // grabbed value is expected again, so errors that add up from step to step would show here.
    const QPointF end = press + QPointF(-120, 60);
    sendMouse(plot, QEvent::MouseMove, end, Qt::LeftButton);
    EXPECT_NEAR(valueUnder(end).x(), grabbed.x(), 1e-9);
    EXPECT_NEAR(valueUnder(end).y(), grabbed.y(), 1e-9);

    // The spy is made only after the moves, so the single signal it counts comes from the release.
    QSignalSpy saved(chart.get(), &SpectrumChart::axesSaved);
    sendMouse(plot, QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(chart->input()->gesture(), ChartInput::Gesture::none);
    // The release also puts the moved range into the preferences. One end of each axis is
    // compared, exactly enough to tell it from the range before the drag.
    EXPECT_DOUBLE_EQ(getPreferences().fftAxisX.min, chart->state().xAxis.min);
    EXPECT_DOUBLE_EQ(getPreferences().fftAxisY.max, chart->state().yAxis.max);
}

TEST_F(SpectrumChartInput, DragTakesAnAutomaticAxisOverWhereItShowsAndADoubleClickGivesBothBack)
{
    auto& preferences = getPreferences();
    // Both axes are automatic here, so the ranges given with them are only starting values; the
    // data decide what is shown. The fixture's chart already took manual axes, hence a new chart.
    preferences.fftAxisX = {10.0, 10000.0, AxisMode::log, true};
    preferences.fftAxisY = {1e-3, 1.0, AxisMode::log, true};
    chart = std::make_unique<SpectrumChart>(scheduler, AppLocalizations::english());
    chart->setAnalyzers(chains, {fft});
    chart->resize(640, 420);
    chart->show();
    chart->refresh();
    plot = chart->plot();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    rect = plot->axisRect()->rect();
    // Copies, not references: the state changes with the drags below, and these are what the
    // double click must bring back.
    const AxisSettings shownX = chart->state().xAxis;
    const AxisSettings shownY = chart->state().yAxis;
    ASSERT_TRUE(shownX.autoScale && shownY.autoScale);

    // Along x only: x becomes manual and moves with the pointer, y stays automatic.
    const QPointF press(rect.left() + 300, rect.top() + 150);
    const QPointF grabbed = valueUnder(press);
    sendMouse(plot, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // No vertical part at all. An axis the pointer does not move along must stay automatic and
    // keep following the data.
    const QPointF end = press + QPointF(-120, 0);
    sendMouse(plot, QEvent::MouseMove, end, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_FALSE(chart->state().xAxis.autoScale);
    EXPECT_TRUE(chart->state().yAxis.autoScale);
    EXPECT_NEAR(valueUnder(end).x(), grabbed.x(), 1e-9);
    // A drag on a log axis multiplies both ends by one factor, so their ratio stays: 10 to 10000
    // moved to 20 to 20000 is still three decades. A changed ratio would mean that the takeover
    // had also zoomed.
    EXPECT_NEAR(std::log10(chart->state().xAxis.max / chart->state().xAxis.min),
                std::log10(shownX.max / shownX.min), 1e-9);
    EXPECT_FALSE(getPreferences().fftAxisX.autoScale);

    // A drag along y takes y over too; a double click gives both back, at the ranges the data give.
    sendMouse(plot, QEvent::MouseButtonPress, press, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, press + QPointF(0, 40), Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, press + QPointF(0, 40), Qt::NoButton);
    EXPECT_FALSE(chart->state().yAxis.autoScale);
    QSignalSpy saved(chart.get(), &SpectrumChart::axesSaved);
    sendMouse(plot, QEvent::MouseButtonDblClick, press, Qt::LeftButton);
    // One signal for the double click, although it gives back two axes.
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(chart->state().xAxis.autoScale);
    EXPECT_TRUE(chart->state().yAxis.autoScale);
    // Equality with the earlier range is fair because the spectrum has not changed in between.
    EXPECT_DOUBLE_EQ(chart->state().xAxis.min, shownX.min);
    EXPECT_DOUBLE_EQ(chart->state().xAxis.max, shownX.max);
    EXPECT_DOUBLE_EQ(chart->state().yAxis.max, shownY.max);
    EXPECT_TRUE(getPreferences().fftAxisX.autoScale);
    EXPECT_TRUE(getPreferences().fftAxisY.autoScale);
}

TEST_F(SpectrumChartInput, LogAxesAreLabelledWithTheirValues)
{
    // The fixture's x axis shows 10 Hz to 10 kHz, its end labels left out; zoomed into 150 to 180 Hz it keeps at least three labels.
    const auto labels = [this](QCPAxis* axis) {
        // Ticks and labels are made while plotting, so they are read after an immediate replot.
        // The lambda uses the plot member, which must point at the new chart before it is called
        // for that one. Ticks without a text are left out of the list.
        plot->replot(QCustomPlot::rpImmediateRefresh);
        QStringList shown;
        for (const QString& label : axis->tickVectorLabels())
            if (!label.isEmpty())
                shown.push_back(label);
        return shown;
    };
    EXPECT_EQ(labels(plot->xAxis), (QStringList{"20", "50", "100", "200", "500", "1K", "2K", "5K"}));
    getPreferences().fftAxisX = {150.0, 180.0, AxisMode::log, false};
    getPreferences().fftAxisY = {1e-5, 1.0, AxisMode::log, false};
    // No analysers are given to this chart: the labels depend only on the stored ranges and the
    // size of the plot.
    chart = std::make_unique<SpectrumChart>(scheduler, AppLocalizations::english());
    chart->resize(640, 420);
    chart->show();
    plot = chart->plot();
    EXPECT_EQ(labels(plot->xAxis), (QStringList{"155", "160", "165", "170", "175"}));
    EXPECT_EQ(labels(plot->yAxis), (QStringList{"100u", "1m", "10m", "0.1"}));
    // The grid lines fall on the labelled ticks.
    EXPECT_EQ(plot->yAxis->tickVector().size(), 4);
}

TEST_F(SpectrumChartInput, TwoFingerPinchZoomsTheAxisItSpreadsAlongAboutItsFocalPoint)
{
    // One touch device serves the whole process, so it is made once, on first use.
    static QPointingDevice* screen = QTest::createTouchDevice();
    const QPoint centre = rect.center();
    const auto y = chart->state().yAxis;
    const double before = valueUnder(centre).x();
    QSignalSpy saved(chart.get(), &SpectrumChart::axesSaved);
    // The fingers move apart evenly on both sides, from 100 to 200 pixels, so their midpoint stays
    // on the centre and the value there must not move. Each touchEvent statement sends its points
    // when the temporary it returns is destroyed, at the semicolon; press, move and release thus
    // arrive as three events.
    QTest::touchEvent(plot, screen).press(0, centre - QPoint(50, 0)).press(1, centre + QPoint(50, 0));
    QTest::touchEvent(plot, screen).move(0, centre - QPoint(100, 0)).move(1, centre + QPoint(100, 0));
    EXPECT_NEAR(valueUnder(centre).x(), before, 1e-9);
    const double span = std::log10(chart->state().xAxis.max) - std::log10(chart->state().xAxis.min);
    EXPECT_NEAR(span, std::log10(1000.0) / 2.0, 1e-6); // three decades spread to twice the width
    EXPECT_EQ(chart->state().yAxis.min, y.min);        // a level pinch leaves the value axis alone
    EXPECT_EQ(chart->state().yAxis.max, y.max);
    QTest::touchEvent(plot, screen).release(0, centre - QPoint(100, 0)).release(1, centre + QPoint(100, 0));
    EXPECT_EQ(saved.count(), 1);
}

TEST_F(SpectrumChartInput, WheelGestureEndsAndSavesThreeHundredMillisecondsAfterItsLastStep)
{
    QSignalSpy saved(chart.get(), &SpectrumChart::axesSaved);
    const QPointF at(rect.center());
    sendWheel(plot, at, Qt::NoModifier);
    // The second step comes at 150 ms and the first check at 350 ms. That is past 300 ms from the
    // first step but only 200 ms from the second, so nothing may be saved yet: the wait has to
    // start again with each step. At 600 ms it is 450 ms since the last step, and the save must
    // have happened.
    processEventsFor(150);
    sendWheel(plot, at, Qt::NoModifier);
    processEventsFor(200);
    EXPECT_EQ(saved.count(), 0);
    // A run of wheel steps is reported as the same gesture as a two-finger pinch.
    EXPECT_EQ(chart->input()->gesture(), ChartInput::Gesture::pinch);
    processEventsFor(250);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(chart->input()->gesture(), ChartInput::Gesture::none);
    EXPECT_FALSE(chart->state().xAxis.autoScale);
    EXPECT_DOUBLE_EQ(getPreferences().fftAxisX.max, chart->state().xAxis.max);
    // Reads the saved settings back into a separate object, so the check does not rest on the
    // preferences held in memory, which the chart changes as well.
    PreferencesStore stored;
    readPreferences(stored);
    EXPECT_DOUBLE_EQ(stored.fftAxisX.min, chart->state().xAxis.min);
}

TEST_F(SpectrumChartInput, HoverShowsTheTouchedValueAndFrequency)
{
    const QPointF at(rect.left() + rect.width() / 2.0, rect.center().y());
    // No button is held, so this is a hover and not a drag.
    sendMouse(plot, QEvent::MouseMove, at, Qt::NoButton);
    const QString text = chart->tooltipText();
    EXPECT_TRUE(text.contains(" g @ ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" Hz")) << text.toStdString();
    // Written as the axes write numbers, at the page's digits: not 1.741E-06.
    auto flat = std::make_shared<SpectrumResult>(*spectrumOf(1000));
    std::fill(flat->y.begin(), flat->y.end(), 1.741e-6);
    fft->result = flat;
    chart->refresh();
    sendMouse(plot, QEvent::MouseMove, at + QPointF(1, 0), Qt::NoButton);
    EXPECT_TRUE(chart->tooltipText().startsWith("1.741u g @ ")) << chart->tooltipText().toStdString();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    EXPECT_TRUE(chart->tooltipText().isEmpty());

    // A quiet input on a log axis: the line lies on the axis floor, the tooltip tells the value itself.
    getPreferences().fftAxisY = {1.0, 1000.0, AxisMode::log, true};
    auto quiet = std::make_shared<SpectrumResult>(*spectrumOf(1000));
    std::fill(quiet->y.begin(), quiet->y.end(), 4.1e-17);
    fft->result = quiet;
    // The axis mode comes from the preferences when a chart is built, so the log axis set above
    // needs a chart of its own. The value 4.1e-17 lies far below the lowest value such an axis
    // draws; reading the tooltip from the drawn position would give the floor instead.
    SpectrumChart logChart(scheduler, AppLocalizations::english());
    logChart.setAnalyzers(chains, {fft});
    logChart.resize(640, 420);
    logChart.show();
    logChart.refresh();
    logChart.plot()->replot(QCustomPlot::rpImmediateRefresh);
    const QRect logRect = logChart.plot()->axisRect()->rect();
    sendMouse(logChart.plot(), QEvent::MouseMove, logRect.center(), Qt::NoButton);
    EXPECT_TRUE(logChart.tooltipText().startsWith("4.1e-17 g @ ")) << logChart.tooltipText().toStdString();
}

TEST_F(SpectrumChartInput, RebuildsOnlyForANewResultAndKeepsCursorsInsideTheSpectrum)
{
    chart->setShowCursors(true);
    auto& settings = getAnalysisSettings();
    // The last member is the index of the spectral line. With 1000 lines, 150 is inside, 2000 is
    // past the end and -1 before the start, so one cursor of the three should get a marker.
    settings.fftCursors = {{0.0, {}, 150}, {0.0, {}, 2000}, {0.0, {}, -1}};
    chart->refresh(); // the same result object: nothing changes
    EXPECT_TRUE(chart->state().cursors.empty());

    // The same numbers in a new object. It is the object that makes the chart rebuild, and with it
    // the cursor settings changed above take effect.
    fft->result = spectrumOf(1000);
    chart->refresh();
    ASSERT_EQ(chart->state().markerIndices.size(), 1u);
    ASSERT_EQ(chart->state().markerIndices[0].size(), 1u);
    ASSERT_EQ(chart->state().markerPoints[0].size(), 1u);
    EXPECT_NEAR(std::pow(10.0, chart->state().markerPoints[0][0].x), fft->result->x[150], 1e-9);

    // A spectrum of another length, then none at all: no cursor reads past it.
    fft->result = spectrumOf(100);
    chart->refresh();
    EXPECT_TRUE(chart->state().markerIndices[0].empty());
    fft->result = std::make_shared<SpectrumResult>();
    chart->refresh();
    EXPECT_TRUE(chart->state().series[0].points.empty());
    EXPECT_TRUE(chart->state().markerPoints[0].empty());
}

TEST_F(SpectrumChartInput, AZoomGoesBackToTheDataWhenTheQuantityItWasMadeForChanges)
{
    // The fixture's manual axes were stored without a quantity: the chart keeps them and learns what it shows.
    EXPECT_FALSE(chart->state().yAxis.autoScale);
    EXPECT_EQ(chart->state().yAxis.quantity, "Fourier Spectrum Amplitude (g), linear");
    EXPECT_EQ(chart->state().xAxis.quantity, "Frequency (Hz), log");

    // Calculus -> Integral: the same peak in mm/s, far above the g range.
    auto velocity = std::make_shared<SpectrumResult>(*spectrumOf(1000));
    velocity->label = "mm/s";
    for (auto& y : velocity->y)
        y *= 9800.0;
    fft->result = velocity;
    chart->refresh();
    const auto& y = chart->state().yAxis;
    EXPECT_TRUE(y.autoScale);
    EXPECT_EQ(y.quantity, "Fourier Spectrum Amplitude (mm/s), linear");
    EXPECT_GT(y.max, *std::max_element(velocity->y.begin(), velocity->y.end()));
    EXPECT_FALSE(chart->state().xAxis.autoScale); // still Hz: the frequency zoom stays
    EXPECT_TRUE(getPreferences().fftAxisY.autoScale);

    // A zoom on the new quantity; then another spectrum unit while the page is rebuilt with a new chart.
    getPreferences().fftAxisY = {1.0, 2.0, AxisMode::log, false, "Fourier Spectrum Amplitude (mm/s), log"};
    // Amplitude becomes RMS while the unit stays mm/s. The stored text and the new one differ, so
    // the range 1 to 2 must not be kept, although this chart never showed the earlier quantity.
    fft->settings.fftSpecUnit = SpectrumUnit::rms;
    fft->result = std::make_shared<SpectrumResult>(*velocity);
    // Built for another page language on purpose: if the quantity text were translated, a mere
    // change of language would look like a change of quantity and would drop the user's zoom.
    SpectrumChart rebuilt(scheduler, AppLocalizations::chinese());
    rebuilt.setAnalyzers(chains, {fft});
    rebuilt.refresh();
    EXPECT_TRUE(rebuilt.state().yAxis.autoScale);
    EXPECT_EQ(rebuilt.state().yAxis.quantity, "Fourier Spectrum RMS (mm/s), log"); // in no page language
}

TEST_F(SpectrumChartInput, TheAxisDialogShowsTheRangeThePlotIsDrawnWith)
{
    // A stored minimum below the log floor: the plot starts at 1e-10, and so does the dialog's Min.
    getPreferences().fftAxisY = {8.2e-24, 1e-3, AxisMode::log, false, "Fourier Spectrum Amplitude (g), log"};
    SpectrumChart quiet(scheduler, AppLocalizations::english());
    quiet.setAnalyzers(chains, {fft});
    quiet.refresh();
    ASSERT_FALSE(quiet.state().yAxis.autoScale);
    // Set inside the handler and checked after the dialog has closed. Without it the test would
    // pass even if no dialog had opened, since the expectations in the handler would not have run.
    bool checked = false;
    onNextModal([&checked](QWidget* dialog) {
        EXPECT_NE(sonvarex::testing::findByText(dialog, "1e-10"), nullptr);
        EXPECT_NE(sonvarex::testing::findByText(dialog, "1m"), nullptr);
        EXPECT_EQ(sonvarex::testing::findByText(dialog, "0"), nullptr);
        EXPECT_EQ(sonvarex::testing::findByText(dialog, "8.2e-24"), nullptr);
        checked = true;
        clickButton(dialog, "Cancel");
    });
    quiet.editYAxis();
    EXPECT_TRUE(checked);
    // The dialog shows the range as drawn, but the stored minimum stays what it was until an edit
    // is accepted; opening and cancelling must not replace it with 1e-10.
    EXPECT_EQ(quiet.state().yAxis.min, 8.2e-24) << "Cancel changes nothing";
}

TEST_F(SpectrumChartInput, AnotherAxisModeGoesBackToTheDataUnlessARangeIsTypedForIt)
{
    // Linear -1 .. 3 makes no log range: Log without a typed range is automatic.
    const auto chooseLog = [](QWidget* dialog, std::vector<std::pair<const char*, const char*>> typed) {
        // Registered before the click, because the click opens the choice and returns only once it
        // is closed. Each typed value below is entered in the same way.
        onNextModal([](QWidget* choice) { clickButton(choice, "Log or dB"); });
        // The text found is a label inside its row; the row, its parent, is what takes the click.
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Mode")->parentWidget(), Qt::LeftButton);
        for (const auto& [row, text] : typed) {
            onNextModal([text](QWidget* input) {
                input->findChild<QLineEdit*>()->setText(text);
                clickButton(input, "OK");
            });
            QTest::mouseClick(sonvarex::testing::findByText(dialog, row)->parentWidget(), Qt::LeftButton);
        }
        clickButton(dialog, "OK");
    };
    // Runs while editYAxis is waiting in its dialog. With both ends typed for the new mode, the
    // axis stays manual with exactly these values.
    onNextModal([&](QWidget* dialog) { chooseLog(dialog, {{"Min", "0.001"}, {"Max", "0.01"}}); });
    chart->editYAxis();
    EXPECT_FALSE(chart->state().yAxis.autoScale);
    EXPECT_EQ(chart->state().yAxis.min, 0.001);
    EXPECT_EQ(chart->state().yAxis.max, 0.01);
    EXPECT_EQ(chart->state().yAxis.quantity, "Fourier Spectrum Amplitude (g), log");

    // The first half left a log axis in the preferences. The second chart has to start from the
    // linear range again, with a quantity that matches the spectrum so that the range is not
    // dropped on its first refresh.
    getPreferences().fftAxisY = {-1.0, 3.0, AxisMode::linear, false, "Fourier Spectrum Amplitude (g), linear"};
    SpectrumChart linear(scheduler, AppLocalizations::english());
    linear.setAnalyzers(chains, {fft});
    linear.refresh();
    onNextModal([&](QWidget* dialog) { chooseLog(dialog, {}); });
    linear.editYAxis();
    const auto& y = linear.state().yAxis;
    EXPECT_EQ(y.mode, AxisMode::log);
    EXPECT_TRUE(y.autoScale);
    EXPECT_GT(y.min, 0.0); // the data's range at once
    EXPECT_TRUE(getPreferences().fftAxisY.autoScale);
}

TEST_F(SpectrumChartInput, AShortLogAxisKeepsOnlyLabelsThatDoNotTouchAlsoAfterAResize)
{
    getPreferences().fftAxisY = {1e-9, 30.0, AxisMode::log, false};
    SpectrumChart tall(scheduler, AppLocalizations::english());
    tall.setAnalyzers(chains, {fft});
    tall.resize(1500, 800);
    tall.show();
    tall.refresh();
    processEventsFor(20);
    // Gives the number of labels that have a text and the smallest distance in pixels between
    // neighbours. Pixels run downwards while values rise, so the positions are sorted before they
    // are subtracted. With fewer than two labels the distance stays infinite, which is why the
    // count is checked as well.
    const auto labelSpacing = [&tall] {
        const QCPAxis* axis = tall.plot()->yAxis;
        std::vector<double> at;
        const auto ticks = axis->tickVector();
        const auto labels = axis->tickVectorLabels();
        for (qsizetype i = 0; i < ticks.size() && i < labels.size(); ++i)
            if (!labels[i].isEmpty())
                at.push_back(axis->coordToPixel(ticks[i]));
        std::sort(at.begin(), at.end());
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < at.size(); ++i)
            least = std::min(least, at[i] - at[i - 1]);
        return std::pair{at.size(), least};
    };
    // Labels of one line do not touch as long as their centres are at least one font height apart.
    const double height = QFontMetrics(tall.plot()->yAxis->tickLabelFont()).height();
    EXPECT_EQ(labelSpacing().first, 10u); // 1n .. 10: room for every decade
    // A short window: the layout settles after the ticks were made, and the labels follow it.
    tall.resize(1500, 200);
    // Lets the resize, the new layout and the replot that follows it run before the labels are
    // measured.
    processEventsFor(50);
    const auto [labels, spacing] = labelSpacing();
    // Bounds on both sides: fewer labels than in the tall window, since there is no room for them
    // all, but still enough to read the scale by.
    EXPECT_GE(labels, 3u);
    EXPECT_LT(labels, 10u);
    EXPECT_GE(spacing, height);
}

TEST_F(SpectrumChartInput, AutomaticAxesFollowTheDataWithoutNaNs)
{
    getPreferences().fftAxisX = {1.0, 1000.0, AxisMode::log, true};
    getPreferences().fftAxisY = {1.0, 1000.0, AxisMode::log, true};
    SpectrumChart fresh(scheduler, AppLocalizations::english());
    fresh.setAnalyzers(chains, {fft});
    auto zeros = std::make_shared<SpectrumResult>(*spectrumOf(500));
    // Neither value can take part in a log range: the logarithm of 0 is minus infinity, and a NaN
    // would spread through a minimum or maximum computed with it.
    zeros->y[1] = 0.0;
    zeros->y[2] = std::numeric_limits<double>::quiet_NaN();
    fft->result = zeros;
    // Goes through the timer instead of calling refresh, so it also shows that the chart has put
    // itself on the scheduler.
    scheduler.advance(SpectrumChart::refreshPeriod);
    const auto& state = fresh.state();
    // The line at index 0 is at 0 Hz, so the range begins with index 1 and ends with the last of
    // the 500. The ranges of 1 to 1000 stored above are gone from both axes.
    EXPECT_EQ(state.xAxis.min, zeros->x[1]); // no 0 Hz line on a log axis
    EXPECT_EQ(state.xAxis.max, zeros->x[499]);
    EXPECT_GT(state.yAxis.min, 0.0);
    EXPECT_LT(state.yAxis.min, 1e-5);
    EXPECT_FALSE(std::isnan(state.yAxis.max));
    EXPECT_EQ(state.title, "Fourier Spectrum Amplitude (g)");
}

TEST_F(SpectrumChartInput, AnotherXModeRebuildsTheSeriesForIt)
{
    ASSERT_EQ(chart->state().seriesXMode, AxisMode::log);
    const auto logPoints = chart->state().series[0].points.size();
    // Two dialogs, one inside the other: the outer handler registers the one for the choice, opens
    // it by clicking the row, and presses OK after the choice has closed.
    onNextModal([](QWidget* dialog) {
        onNextModal([](QWidget* choice) { clickButton(choice, "Linear"); });
        auto* mode = sonvarex::testing::findByText(dialog, "Mode");
        ASSERT_NE(mode, nullptr);
        QTest::mouseClick(mode->parentWidget(), Qt::LeftButton);
        clickButton(dialog, "OK");
    });
    chart->editXAxis();
    EXPECT_EQ(chart->state().xAxis.mode, AxisMode::linear);
    // The points of a series are made for one x mode, and this tells which. The edit alone
    // rebuilds them, without a new result or a refresh.
    EXPECT_EQ(chart->state().seriesXMode, AxisMode::linear);
    EXPECT_EQ(chart->state().series[0].points.size(), logPoints + 1); // the 0 Hz line is back
    EXPECT_EQ(getPreferences().fftAxisX.mode, AxisMode::linear);
}

TEST(AxisSettingsDialog, CancelKeepsTheSettingsAndOkHandsBackEveryEdit)
{
    const AxisSettings original{0.0, 10.0, AxisMode::linear, true};
    onNextModal([](QWidget* dialog) {
        onNextModal([](QWidget* choice) { clickButton(choice, "Manual"); });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Range")->parentWidget(), Qt::LeftButton);
        clickButton(dialog, "Cancel");
    });
    // An empty result is how the dialog reports Cancel, even though the range was switched to
    // manual before.
    EXPECT_FALSE(showAxisSettingsDialog(nullptr, AppLocalizations::english(), "X Axis", original, true));

    onNextModal([](QWidget* dialog) {
        onNextModal([](QWidget* choice) { clickButton(choice, "Manual"); });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Range")->parentWidget(), Qt::LeftButton);
        // Max and Min show at once; Min on the maximum moves one below it.
        ASSERT_NE(sonvarex::testing::findByText(dialog, "10"), nullptr);
        onNextModal([](QWidget* input) {
            auto* field = input->findChild<QLineEdit*>();
            // Equal to the maximum of 10, which would leave a range without width. The dialog
            // takes 10 - 1 = 9 as the minimum instead, as checked below.
            field->setText("10");
            clickButton(input, "OK");
        });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Min")->parentWidget(), Qt::LeftButton);
        // The last argument of showAxisSettingsDialog is false in this call, and the dialog then
        // has no row for the mode.
        EXPECT_EQ(sonvarex::testing::findByText(dialog, "Mode"), nullptr);
        clickButton(dialog, "OK");
    });
    const auto edited = showAxisSettingsDialog(nullptr, AppLocalizations::english(), "Band", original, false);
    ASSERT_TRUE(edited);
    EXPECT_FALSE(edited->autoScale);
    EXPECT_EQ(edited->min, 9.0);
    EXPECT_EQ(edited->max, 10.0);
    EXPECT_TRUE(original.autoScale);
}

TEST(AxisSettingsDialog, ShowsNumbersAsTheChartWritesThemAndFitsItsRows)
{
    // Long fractions, to show the rounding to six digits: 2697.8528 is written as 2697.85 and
    // 736.76887 as 736.769.
    const AxisSettings original{736.7688684950142, 2697.852827599206, AxisMode::linear, false};
    bool checked = false;
    onNextModal([&checked](QWidget* dialog) {
        EXPECT_NE(sonvarex::testing::findByText(dialog, "2697.85"), nullptr);
        EXPECT_NE(sonvarex::testing::findByText(dialog, "736.769"), nullptr);
        // The height is final only after the pending layout events have run, so each measurement
        // is preceded by a short wait.
        processEventsFor(20);
        const int manual = dialog->height();
        onNextModal([](QWidget* choice) { clickButton(choice, "Auto"); });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Range")->parentWidget(), Qt::LeftButton);
        processEventsFor(20);
        // Without the Max and Min rows the dialog is lower, as high as its rows need.
        EXPECT_LT(dialog->height(), manual);
        EXPECT_EQ(dialog->height(), dialog->sizeHint().height());
        onNextModal([](QWidget* choice) { clickButton(choice, "Manual"); });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Range")->parentWidget(), Qt::LeftButton);
        processEventsFor(20);
        // The dialog grows back to its first height when the two rows return, so switching to and
        // fro does not add up.
        EXPECT_EQ(dialog->height(), manual);
        checked = true;
        clickButton(dialog, "Cancel");
    });
    showAxisSettingsDialog(nullptr, AppLocalizations::english(), "Y Axis", original, true);
    EXPECT_TRUE(checked);
}

// Two acoustic chains whose band analysers get their results by hand. The analysers list points
// into the chains, which must live as long as a chart that was given it.
class BandChartBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        chains.push_back(makeProcessingChain(ChainKind::Acoustic));
        chains.push_back(makeProcessingChain(ChainKind::Acoustic));
        for (std::size_t i = 0; i < 2; ++i) {
            auto& cpb = static_cast<AcousticChain&>(*chains[i]).cpb;
            cpb.settings.cpbWeight = AcousticWeightingMode::A;
            cpb.signal.unit = "Pa";
            // Turns a stored band value into its level: 4e-10 gives 0 dB and 1e-2 gives 10 *
            // log10(2.5e7), about 73.98 dB. The expectations below use the same formula.
            cpb.bandLevel = [](double v) { return 10.0 * std::log10(v / 4e-10); };
            analyzers.push_back(&cpb);
        }
    }

    // Puts a new result object into the analyser each time, which is what a refresh looks for.
    // Values belong to the centres by position, so both lists must be of the same length.
    void give(std::size_t input, std::vector<double> centres, std::vector<double> values)
    {
        auto result = std::make_shared<BandSpectrum>();
        result->centres = std::move(centres);
        result->values = std::move(values);
        result->label = "Pa";
        static_cast<AcousticChain&>(*chains[input]).cpb.result = result;
    }

    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    AnalysisChains chains;
    std::vector<const CpbAnalyzer*> analyzers;
};

TEST_F(BandChartBars, AShorterSecondSeriesHasNoBarsOrTooltipsPastItsEnd)
{
    BandChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, analyzers);
    chart.resize(640, 420);
    chart.show();
    give(0, {250, 500, 1000, 2000}, {1e-4, 1e-3, 1e-2, 1e-3});
    give(1, {250, 500}, {1e-5, 0.0});
    // A result in the analyser is not yet data in the chart; only the refresh that follows picks
    // it up.
    EXPECT_FALSE(chart.hasData());
    scheduler.advance(BandChart::refreshPeriod);
    ASSERT_TRUE(chart.hasData());
    EXPECT_EQ(chart.state().title, "CPB Autospectrum (dB(A), dB(A))");
    // The arguments are the band and then the series. Band 3 exists only in the first series, band
    // 4 in neither, and there is no third series; each must give an empty text and not read past
    // an end.
    EXPECT_TRUE(chart.barTooltip(3, 1).isEmpty());
    EXPECT_TRUE(chart.barTooltip(4, 0).isEmpty());
    EXPECT_TRUE(chart.barTooltip(0, 2).isEmpty());
    EXPECT_EQ(
        chart.barTooltip(2, 0),
        QString::fromStdString(getPreferences().formatValue(10.0 * std::log10(1e-2 / 4e-10)) + " dB(A) @ 1K Hz"));
    // Levels of 1e-5 .. 1e-2 and 1 over 4e-10: floor(44) - 10 .. ceil(74) + 10 (the 1 of the low end wins).
    EXPECT_EQ(chart.state().yAxis.min, std::floor(10.0 * std::log10(1e-5 / 4e-10)) - 10.0);
    EXPECT_EQ(chart.state().yAxis.max, std::ceil(10.0 * std::log10(1e-2 / 4e-10)) + 10.0);
    chart.plot()->replot(QCustomPlot::rpImmediateRefresh);

    // Unchanged results change nothing; new analysers show nothing until a result changes.
    scheduler.advance(BandChart::refreshPeriod);
    chart.setAnalyzers(chains, analyzers);
    EXPECT_FALSE(chart.hasData());
    scheduler.advance(BandChart::refreshPeriod);
    EXPECT_TRUE(chart.hasData()); // the stored results were dropped with the old analysers
}

// A band level between -1 and 1 dB is written as the value rows write levels: "0.4351 dB(A)", never "435.1m".
TEST_F(BandChartBars, ALevelNearZeroReadsAsAPlainDecimal)
{
    getPreferences().setDigits(4);
    BandChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, analyzers);
    // The inverse of bandLevel: 4e-10 times 10 to the power 0.04351 is a level of 0.4351 dB, and
    // the power -0.05 gives -0.5 dB. The second series holds the reference itself and reads 0.
    give(0, {250, 500}, {4e-10 * std::pow(10.0, 0.04351), 4e-10 * std::pow(10.0, -0.05)});
    give(1, {250, 500}, {4e-10, 4e-10});
    scheduler.advance(BandChart::refreshPeriod);
    ASSERT_TRUE(chart.hasData());
    EXPECT_EQ(chart.barTooltip(0, 0), QStringLiteral("0.4351 dB(A) @ 250 Hz"));
    EXPECT_EQ(chart.barTooltip(1, 0), QStringLiteral("-0.5 dB(A) @ 500 Hz"));
    EXPECT_EQ(chart.barTooltip(0, 1), QStringLiteral("0 dB(A) @ 250 Hz"));
}

TEST_F(BandChartBars, TheTitleGivesTheLevelUnitOfTheRows)
{
    // A microphone not yet calibrated reads in dBFS, unweighted and weighted, as its level rows do.
    struct Case {
        std::string unit;
        AcousticWeightingMode weighting;
        std::string title;
    };
    const Case cases[] = {{"", AcousticWeightingMode::N, "CPB Autospectrum (dBFS)"},
                          {"", AcousticWeightingMode::A, "CPB Autospectrum (dBFS(A))"},
                          {"Pa", AcousticWeightingMode::N, "CPB Autospectrum (dB)"}};
    for (const Case& c : cases) {
        // Unit and weighting are set before the chart of each case is built and refreshed, so the
        // title is made from them and nothing carries over from the case before.
        auto& cpb = static_cast<AcousticChain&>(*chains[0]).cpb;
        cpb.signal.unit = c.unit;
        cpb.settings.cpbWeight = c.weighting;
        BandChart chart(scheduler, AppLocalizations::english());
        chart.setAnalyzers(chains, {&cpb});
        give(0, {250, 500}, {1e-4, 1e-3});
        scheduler.advance(BandChart::refreshPeriod);
        ASSERT_TRUE(chart.hasData()) << c.title;
        EXPECT_EQ(chart.state().title, c.title);
        // Checks the expected text of the table against soundLevelUnit as well, so that the
        // chart's title and that function cannot come to differ unnoticed.
        EXPECT_EQ(c.title, "CPB Autospectrum (" + soundLevelUnit(c.unit, c.weighting) + ")") << "the rows' unit";
    }
}

TEST_F(BandChartBars, BandsAreLabelledWithTheirNominalFrequenciesAndKeepTheExactOnes)
{
    BandChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, {analyzers[0]});
    chart.resize(640, 360);
    chart.show();
    // Exact base-ten mid-band frequencies, as the band analysis gives them.
    give(0, {125.893, 158.489, 199.526, 12589.3}, {1e-3, 1e-2, 1e-3, 1e-4});
    scheduler.advance(BandChart::refreshPeriod);
    chart.plot()->replot(QCustomPlot::rpImmediateRefresh);
    QStringList labels;
    for (const QString& label : chart.plot()->xAxis->tickVectorLabels())
        if (!label.isEmpty())
            labels.push_back(label);
    EXPECT_EQ(labels, (QStringList{"125", "160", "200", "12.5K"}));
    EXPECT_TRUE(chart.barTooltip(1, 0).endsWith(QStringLiteral(" dB(A) @ 160 Hz"))) << chart.barTooltip(1, 0).toStdString();
    EXPECT_TRUE(chart.barTooltip(3, 0).endsWith(QStringLiteral(" @ 12.5K Hz")));
    // Only the labels and tooltips are rounded to the nominal frequency; the point keeps the exact
    // centre of 158.489 Hz.
    EXPECT_EQ(chart.state().series[0].points[1].x, 158.489);
}

TEST_F(BandChartBars, ManualFrequencyRangeKeepsTheBandsInside)
{
    BandChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, {analyzers[0]});
    give(0, {50, 100, 200, 500, 1000, 2000}, {1e-4, 1e-3, 1e-2, 1e-3, 1e-3, 1e-3});
    onNextModal([](QWidget* dialog) {
        onNextModal([](QWidget* choice) { clickButton(choice, "Manual"); });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Range")->parentWidget(), Qt::LeftButton);
        for (const auto& [row, typed] : {std::pair{"Max", "1000"}, std::pair{"Min", "100"}}) {
            onNextModal([typed](QWidget* input) {
                input->findChild<QLineEdit*>()->setText(typed);
                clickButton(input, "OK");
            });
            QTest::mouseClick(sonvarex::testing::findByText(dialog, row)->parentWidget(), Qt::LeftButton);
        }
        clickButton(dialog, "OK");
    });
    chart.editXAxis();
    chart.refresh();
    ASSERT_EQ(chart.state().series.size(), 1u);
    std::vector<double> centres;
    for (const auto& point : chart.state().series[0].points)
        centres.push_back(point.x);
    // Both ends belong to the range: the bands at 100 and 1000 stay, those at 50 and 2000 go.
    EXPECT_EQ(centres, (std::vector<double>{100, 200, 500, 1000}));
}

TEST_F(BandChartBars, TheFrequencyRangeIsEditedInTheNominalFrequenciesTheChartShows)
{
    BandChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, {analyzers[0]});
    give(0, {125.893, 158.489, 199.526, 12589.3}, {1e-3, 1e-2, 1e-3, 1e-4});
    chart.refresh();
    // The automatic range is given in nominal frequencies as well: 125 for the band at 125.893 Hz
    // and 12500 for the one at 12589.3 Hz.
    EXPECT_EQ(chart.state().xAxis.min, 125.0);
    EXPECT_EQ(chart.state().xAxis.max, 12500.0);
    bool shown = false;
    onNextModal([&shown](QWidget* dialog) {
        onNextModal([](QWidget* choice) { clickButton(choice, "Manual"); });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Range")->parentWidget(), Qt::LeftButton);
        // As the band labels write them: not 7943.28 or 12.5893K.
        shown = sonvarex::testing::findByText(dialog, "12.5K") && sonvarex::testing::findByText(dialog, "125");
        onNextModal([](QWidget* input) {
            // Compared with the exact centre, 12589.3 would lie above 12500 and the last band
            // would vanish, although its own label was typed as the end of the range.
            input->findChild<QLineEdit*>()->setText("12500");
            clickButton(input, "OK");
        });
        QTest::mouseClick(sonvarex::testing::findByText(dialog, "Max")->parentWidget(), Qt::LeftButton);
        clickButton(dialog, "OK");
    });
    chart.editXAxis();
    EXPECT_TRUE(shown);
    chart.refresh();
    ASSERT_EQ(chart.state().series.size(), 1u);
    // The 12.5K band, 12589.3 Hz exactly, is inside a range that ends at 12.5K.
    EXPECT_EQ(chart.state().series[0].points.size(), 4u);
}

// The title row's tool buttons, in order, with their names in the page's language; a click runs the tool.
TEST(ChartTools, EachChartOffersItsToolsInOrderInThePageLanguage)
{
    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    // The charts here are never shown, so isVisible would be false for every button. isVisibleTo
    // tells whether a button would be seen if the chart were.
    const auto tooltips = [](const QWidget& chart) {
        QStringList texts;
        for (const QToolButton* button : chart.findChildren<QToolButton*>())
            if (button->isVisibleTo(&chart))
                texts.push_back(button->toolTip());
        return texts;
    };
    SpectrumChart spectrum(scheduler, AppLocalizations::english());
    EXPECT_EQ(tooltips(spectrum), (QStringList{"X Axis", "Y Axis"})) << "no cursor button until cursors show";
    spectrum.setShowCursors(true);
    EXPECT_EQ(tooltips(spectrum), (QStringList{"X Axis", "Y Axis", "Add Cursor"}));
    BandChart band(scheduler, AppLocalizations::chinese());
    EXPECT_EQ(tooltips(band), (QStringList{QString::fromUtf8("横轴设置"), QString::fromUtf8("添加光标")}));
    TimeChart time(scheduler, AppLocalizations::english());
    EXPECT_TRUE(tooltips(time).isEmpty());
    SpectrogramChart spectrogram(scheduler, AppLocalizations::chinese());
    EXPECT_EQ(tooltips(spectrogram), (QStringList{QString::fromUtf8("色标设置")}));

    int cursorsAsked = 0;
    band.setOnAddCursor([&cursorsAsked] { ++cursorsAsked; });
    // The two callbacks add different amounts, 1 and 10, so a sum of 11 means that each button ran
    // its own callback exactly once.
    spectrum.setOnAddCursor([&cursorsAsked] { cursorsAsked += 10; });
    // The last button is the one that adds a cursor, as the order checked above shows. A click
    // runs its callback before it returns.
    band.findChildren<QToolButton*>().back()->click();
    spectrum.findChildren<QToolButton*>().back()->click();
    EXPECT_EQ(cursorsAsked, 11);
}

TEST(TimeChartWindow, NonFiniteWindowDrawsWithoutAGridInsteadOfHanging)
{
    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    AnalysisChains chains;
    chains.push_back(makeProcessingChain(ChainKind::Vibration));
    auto& scope = static_cast<VibrationChain&>(*chains[0]).scope;
    scope.sampleCount = 100;
    // An endless window has no finite spacing for grid lines, so a loop that steps from line to
    // line would never reach its end.
    scope.scopeLength = std::numeric_limits<double>::infinity();
    scope.signal.unit = "g";
    TimeChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, {&scope});
    scheduler.advance(TimeChart::refreshPeriod);
    ASSERT_TRUE(chart.hasData());
    EXPECT_EQ(chart.state().title, "Time(g)");
    // The window not yet filled reads 0: a flat line with a margin of 0.1.
    EXPECT_DOUBLE_EQ(chart.state().minY, -0.1);
    EXPECT_DOUBLE_EQ(chart.state().maxY, 0.1);
    // The grid is drawn here; that this call returns is the point of the test.
    chart.plot()->replot(QCustomPlot::rpImmediateRefresh);
}

TEST(TimeChartWindow, NoInputShowsTheEmptyTitleAndRange)
{
    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    TimeChart chart(scheduler, AppLocalizations::chinese());
    // No analysers were ever given to this chart, and the refresh still has to leave a title and a
    // usable range.
    scheduler.advance(TimeChart::refreshPeriod);
    EXPECT_EQ(chart.state().title, "时域信号");
    EXPECT_DOUBLE_EQ(chart.state().minY, -1.4);
    EXPECT_DOUBLE_EQ(chart.state().maxY, 1.4);
    EXPECT_EQ(chart.state().maxX, 1.0);
}

// Whether the picture holds dark (text) pixels in the rectangle.
bool inksIn(const QImage& image, const QRect& rect)
{
    // Both ends are included, as QRect counts them. Points outside the picture are passed over, so
    // a rectangle may stick out over its edge. Dark means a grey below 128 of 255.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(TimeChartWindow, DrawsTheLabelsAtBothEndsOfTheWindow)
{
    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    TimeChart chart(scheduler, AppLocalizations::english());
    chart.resize(640, 360);
    chart.show();
    scheduler.advance(TimeChart::refreshPeriod);
    auto* plot = chart.plot();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_EQ(chart.state().maxX, 1.0);
    const QImage image = plot->toPixmap().toImage();
    const QRect rect = plot->axisRect()->rect();
    // Under the axis, centred on each end: "0" and "1".
    const int top = rect.bottom() + 4;
    EXPECT_TRUE(inksIn(image, QRect(rect.left() - 6, top, 12, 14)));
    EXPECT_TRUE(inksIn(image, QRect(rect.right() - 6, top, 12, 14)));
}

// The rows of each column of the plot area in the line's colour, from the top.
std::vector<std::vector<int>> inkedRows(const QImage& image, const QRect& area, QColor colour)
{
    std::vector<std::vector<int>> columns;
    // The outermost pixels of the area are left out on each side, so index 0 is the pixel column
    // area.left() + 1. Callers that turn a time into an index have to subtract the same amount.
    // The colour must match exactly; blended pixels do not count.
    for (int x = area.left() + 1; x < area.right(); ++x) {
        std::vector<int> rows;
        for (int y = area.top() + 1; y < area.bottom(); ++y)
            if (image.pixelColor(x, y) == colour)
                rows.push_back(y);
        columns.push_back(rows);
    }
    return columns;
}

// One window of 48 kHz samples in the scope, not a number from gapFrom to gapTo.
void fillWindow(ScopeAnalyzer& scope, const std::function<double(std::size_t)>& sample, std::size_t gapFrom,
                std::size_t gapTo)
{
    // Comes first, because the number of samples in the window is known only once the scope is
    // configured. The block pushed below fills the window exactly.
    scope.configure(SignalInfo{48000, "g"}, AnalysisSettings{}, PreferencesStore{});
    auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(scope.sampleCount));
    // The gap includes gapFrom and ends before gapTo, which holds a sample again.
    for (std::size_t i = 0; i < samples->size(); ++i)
        (*samples)[i] = i >= gapFrom && i < gapTo ? std::numeric_limits<double>::quiet_NaN() : sample(i);
    scope.push(samples, static_cast<std::int64_t>(samples->size()), LocalDateTime{});
}

TEST(TimeChartWindow, DrawsTheLineWithoutGapsWhateverItsFrequency)
{
    sonvarex::testing::TempDataFolder folder;
    struct Case {
        double frequency;
        bool fills; // every column spans the whole tone
    };
    // Wider than the 720 columns the window reduces to, so the columns of the data and of the picture differ.
    for (const Case c : {Case{3.0, false}, Case{1000.0, true}}) {
        ManualScheduler scheduler;
        AnalysisChains chains;
        chains.push_back(makeProcessingChain(ChainKind::Vibration));
        auto& scope = static_cast<VibrationChain&>(*chains[0]).scope;
        // A stretch that is not a number in the middle of the second.
        fillWindow(
            scope,
            [&c](std::size_t i) { return std::sin(2.0 * std::numbers::pi * c.frequency * static_cast<double>(i) / 48000.0); },
            23000, 25000);
        TimeChart chart(scheduler, AppLocalizations::english());
        chart.setAnalyzers(chains, {&scope});
        chart.resize(1100, 400);
        chart.show();
        scheduler.advance(TimeChart::refreshPeriod);
        auto* plot = chart.plot();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QImage image = plot->toPixmap().toImage();
        const QRect area = plot->axisRect()->rect();
        const auto columns = inkedRows(image, area, toQColor(chart.state().series[0].color));
        // From a time on the axis to an index into columns, with the same offset of one pixel that
        // inkedRows starts with.
        const auto columnOf = [&](double seconds) {
            return static_cast<std::size_t>(plot->xAxis->coordToPixel(seconds) - (area.left() + 1));
        };
        // Slightly inside the tone's range of -1 to 1, which leaves some tolerance for the pixel
        // rows. Rows count downwards, so top is the smaller number.
        const int top = static_cast<int>(plot->yAxis->coordToPixel(0.95));
        const int bottom = static_cast<int>(plot->yAxis->coordToPixel(-0.95));
        for (std::size_t x = 1; x + 1 < columns.size(); ++x) {
            const auto& rows = columns[x];
            // The gap runs from 23000 / 48000 = 0.479 s to 25000 / 48000 = 0.521 s. Columns well
            // inside it must be empty; the ones within a column of its edges may go either way and
            // are skipped below.
            if (x > columnOf(23000.0 / 48000) + 1 && x + 1 < columnOf(25000.0 / 48000)) {
                EXPECT_TRUE(rows.empty()) << c.frequency << " Hz: column " << x << " is in the gap";
                continue;
            }
            if (x + 1 >= columnOf(23000.0 / 48000) && x <= columnOf(25000.0 / 48000) + 1)
                continue; // the gap's edges
            ASSERT_FALSE(rows.empty()) << c.frequency << " Hz: column " << x;
            const auto& next = columns[x + 1];
            if (!next.empty()) {
                // Two vertical runs touch when neither starts more than one row past the end of
                // the other. Rows 10 to 20 beside 21 to 30 pass; beside 22 to 30 they fail, as row
                // 21 would be a visible break.
                EXPECT_TRUE(next.front() <= rows.back() + 1 && rows.front() <= next.back() + 1)
                    << c.frequency << " Hz: columns " << x << " and " << x + 1 << " do not touch";
            }
            // A column of the data is 1.5 columns of the picture wide: three hold one with its lowest and highest
            // value.
            if (c.fills && x + 2 < columns.size() && !next.empty() && !columns[x + 2].empty()) {
                // The smallest row is the highest point on the screen, so the upper end is tested
                // with "at most top" and the lower end with "at least bottom".
                EXPECT_LE(std::min({rows.front(), next.front(), columns[x + 2].front()}), top) << "column " << x;
                EXPECT_GE(std::max({rows.back(), next.back(), columns[x + 2].back()}), bottom) << "column " << x;
            }
        }
    }
}

// A refresh without new samples leaves the picture as it is; the first one draws, and so does every one after new
// samples or a window started afresh.
TEST(TimeChartWindow, RedrawsOnlyWhenTheWindowChanged)
{
    sonvarex::testing::TempDataFolder folder;
    ManualScheduler scheduler;
    AnalysisChains chains;
    chains.push_back(makeProcessingChain(ChainKind::Vibration));
    auto& scope = static_cast<VibrationChain&>(*chains[0]).scope;
    scope.configure(SignalInfo{1000, "g"}, AnalysisSettings{}, PreferencesStore{});
    // A block of 100 equal samples, so that the level pushed can be recognised in the chart's
    // minimum or maximum.
    const auto push = [&scope](double level) {
        auto block = std::make_shared<std::vector<double>>(100, level);
        scope.push(block, 100, LocalDateTime{});
    };
    push(2.0);
    TimeChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, {&scope});
    chart.resize(600, 300);
    chart.show();
    // The empty chart's own replot, queued when it was made and shown.
    processEventsFor(20);
    // Counts the replots that really take place, not the requests for one.
    QSignalSpy replots(chart.plot(), &QCustomPlot::beforeReplot);
    // The refresh only asks for a replot; the events processed after it carry it out, so a count
    // taken without them would come too early.
    const auto refreshAndPaint = [&] {
        scheduler.advance(TimeChart::refreshPeriod);
        processEventsFor(20);
    };
    refreshAndPaint();
    ASSERT_TRUE(chart.hasData());
    EXPECT_EQ(replots.count(), 1) << "the first frame";
    EXPECT_GE(chart.state().maxY, 2.0);

    refreshAndPaint();
    refreshAndPaint();
    EXPECT_EQ(replots.count(), 1) << "nothing new";

    push(-5.0);
    refreshAndPaint();
    EXPECT_EQ(replots.count(), 2) << "new samples";
    EXPECT_LE(chart.state().minY, -5.0);

    // Started afresh with the same settings: the window holds nothing, and reads 0.
    scope.configure(SignalInfo{1000, "g"}, AnalysisSettings{}, PreferencesStore{});
    refreshAndPaint();
    EXPECT_EQ(replots.count(), 3) << "a window started afresh";
    // The 2.0 pushed at the start must no longer hold the range up once the window has been
    // emptied.
    EXPECT_LT(chart.state().maxY, 2.0);
    refreshAndPaint();
    EXPECT_EQ(replots.count(), 3);

    // Other analysers: the next refresh draws them.
    chart.setAnalyzers(chains, {&scope});
    refreshAndPaint();
    // At least four, since giving the analysers may cause a replot of its own besides the one of
    // the refresh.
    EXPECT_GE(replots.count(), 4) << "new analysers";
}

// The pixels of the plot in the colour: as painted on a raster pixmap, and as any other painter gets them (here
// recorded in a picture and played on an image).
struct LinePixels {
    int inked = 0;     // in the raster picture
    int differing = 0; // in one picture only
};
LinePixels linePixelsOnBothPainters(QCustomPlot* plot, const QColor& colour)
{
    // Both pictures get the same format without transparency, so that equal colours compare as
    // equal. Called without arguments, toPixmap uses the plot's own size, and the two can be read
    // at the same coordinates.
    const QImage raster = plot->toPixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QPicture picture;
    {
        // The inner block ends the painter, which completes the recording before it is played back
        // below.
        QCPPainter painter(&picture);
        plot->toPainter(&painter, plot->width(), plot->height());
    }
    QImage played(plot->size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the recording need not paint every one of them.
    played.fill(Qt::white);
    {
        QPainter painter(&played);
        painter.drawPicture(0, 0, picture);
    }
    // A pixel differs when it has the line's colour in one picture and not in the other. The
    // remaining colours, such as those of text and grid, are not compared.
    LinePixels pixels;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x) {
            const bool here = raster.pixelColor(x, y) == colour;
            pixels.inked += here ? 1 : 0;
            pixels.differing += here != (played.pixelColor(x, y) == colour) ? 1 : 0;
        }
    return pixels;
}

// The line as the plot paints it on its raster buffer (through an image of its own) and as any other painter gets
// it (rectangles): the same pixels for a thin line, a tone that fills every column, noise, gaps of values that are
// not numbers, and a line broken and taken up again inside one column.
TEST(TimeChartWindow, PaintsTheLineAsTheRectanglesOfItsColumnsWouldOnAnyPainter)
{
    sonvarex::testing::TempDataFolder folder;
    struct Case {
        const char* name;
        std::function<double(std::size_t)> sample;
    };
    const std::vector<Case> cases = {
        {"3 Hz",
         [](std::size_t i) { return std::sin(2.0 * std::numbers::pi * 3.0 * static_cast<double>(i) / 48000.0); }},
        {"1 kHz",
         [](std::size_t i) { return std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0); }},
        {"noise", [](std::size_t i) { return std::sin(static_cast<double>(i * i % 7919)); }},
    };
    for (const Case& c : cases) {
        ManualScheduler scheduler;
        AnalysisChains chains;
        chains.push_back(makeProcessingChain(ChainKind::Vibration));
        auto& scope = static_cast<VibrationChain&>(*chains[0]).scope;
        // A gap of 489 samples, about ten milliseconds, so the line breaks off and starts again in
        // the middle of the picture.
        fillWindow(scope, c.sample, 23011, 23500);
        TimeChart chart(scheduler, AppLocalizations::english());
        chart.setAnalyzers(chains, {&scope});
        chart.resize(900, 400);
        chart.show();
        scheduler.advance(TimeChart::refreshPeriod);
        const LinePixels pixels = linePixelsOnBothPainters(chart.plot(), toQColor(chart.state().series[0].color));
        // Two pictures without any line would agree as well, so there must first be enough of it.
        EXPECT_GT(pixels.inked, 1000) << c.name;
        EXPECT_EQ(pixels.differing, 0) << c.name;

        // The part below replaces the graph's data and is independent of the tone, so it runs only
        // once, after the last case.
        if (std::string(c.name) != "noise")
            continue;
        // Points a quarter of a pixel apart, every third one not a number: each piece of the line starts in a
        // column where the one before it ended. Unsampled, so that the painter gets every point.
        auto* graph = chart.plot()->graph(0);
        graph->setAdaptiveSampling(false);
        // The time that one pixel column covers. A quarter of it is the distance between points
        // below, so a column gets four of them and the 600 points cover about 150 columns.
        const double pixel = chart.state().maxX / chart.plot()->axisRect()->width();
        QVector<QCPGraphData> broken;
        // Pieces in turn in the upper and the lower part: two runs in a column with a space between them.
        for (int k = 0; k < 600; ++k) {
            // For k from 0 to 5 the values are -0.9, -0.4, none, 0.9, 0.4, none: a short piece
            // below zero and then one above it. Four points to a column put parts of both pieces
            // into the same column, with empty rows between them.
            const double upper = k % 3 == 0 ? 0.9 : 0.4;
            broken.push_back({0.3 + k * pixel / 4.0, k % 3 == 2  ? std::numeric_limits<double>::quiet_NaN()
                                                     : k / 3 % 2 ? upper
                                                                 : -upper});
        }
        // The flag says that the points are already sorted by time, which holds because k only
        // rises. The scheduler is not advanced after this, so no refresh puts the scope's own data
        // back.
        graph->data()->set(broken, true);
        const LinePixels pieces = linePixelsOnBothPainters(chart.plot(), graph->pen().color());
        EXPECT_GT(pieces.inked, 10000);
        EXPECT_EQ(pieces.differing, 0) << "pieces of a line in one column";
    }
}

} // namespace
} // namespace sonvarex::ui
