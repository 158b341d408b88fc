/*
 * Feeds hand-made peaks to a tracker on a hand-moved clock and checks when a stretch of steady
 * peaks starts, ends or completes into a schedule item. A peak near an unmeasured item opens a
 * stretch, later peaks must stay within the frequency and amplitude tolerances, and one arriving
 * after the stable time is stored as the item's reading. From the readings come a new sensitivity
 * and a calibration record, and a new sensitivity is written back to a device as a whole count.
 * The last tests run one tracker for each sensor input inside a CalibrationAnalysis, which arms
 * and disarms them.
 */
#include "engine/analysis/StabilityTracker.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "engine/ManualScheduler.h"
#include "engine/analysis/CalibrationAnalysis.h"
#include "engine/analysis/MainPeakMeter.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {
namespace {

using namespace std::chrono_literals;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

CalibrationSchedule trackerSchedule(std::string unit, std::vector<ScheduleItem> items)
{
    CalibrationSchedule schedule;
    schedule.name = "test";
    schedule.unit = std::move(unit);
    schedule.items = std::move(items);
    return schedule;
}

// A tracker on one 159.2 Hz item of 1 g, armed, on a clock the test moves by hand.
class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The item's three numbers are its nominal frequency, its reference amplitude and its
        // reading; a reading of 0 stands for not yet measured.
        tracker.schedule = trackerSchedule("g", {{159.2, 1.0, 0.0}});
        tracker.sensitivity = SensitivityValue{1000.0, "", "g"};
        // Reads the fixture's time on each call, so a test that advances time moves the tracker's
        // clock with it.
        tracker.clock = [this] { return time; };
        tracker.stableTime = 6.0;
        tracker.amplitudeTolerance = -40.0;
        // Hertz either side of the item's nominal frequency: 159.2 Hz is tracked from about 139.2
        // to 179.2 Hz.
        tracker.frequencyTolerance = 20.0;
        tracker.armed = true;
    }
    void peak(double f, double a) { tracker.onPeak(f, "Hz", a, "g"); }
    double measured(std::size_t i = 0) const { return tracker.schedule->items.at(i).measured; }

    StabilityTracker tracker;
    StabilityTracker::TimePoint time = StabilityTracker::TimePoint{} + 1000h;
};

TEST_F(TrackerTest, TracksTheNominalFrequencyAndEndsWhenThePeakLeavesTheTolerance)
{
    struct Case {
        double second;
        bool keeps;
    };
    // The window lies around 159.2 Hz, not around the first peak at 150 Hz: 141 and 178 are 18.2
    // and 18.8 Hz away and stay, 139 and 179.3 are 20.2 and 20.1 Hz away and end the stretch.
    // Around 150 Hz, 139 would have stayed and 178 would not.
    const Case cases[] = {{141.0, true}, {139.0, false}, {178.0, true}, {179.3, false}, {notANumber, false}};
    for (const Case& c : cases) {
        tracker.resetToIdle();
        peak(150.0, 9.7);
        ASSERT_EQ(tracker.itemIndex, 0);
        ASSERT_EQ(tracker.trackedFrequency, 159.2) << "the item's nominal frequency, not the peak's";
        ASSERT_EQ(tracker.trackedAmplitude, 9.7);
        // One second is short of the 6 s stable time, so a stretch that is gone after the next
        // peak was ended by the tolerance, not by completing.
        time += 1s;
        peak(c.second, 9.7);
        EXPECT_EQ(tracker.trackingSince.has_value(), c.keeps) << c.second;
        EXPECT_EQ(tracker.itemIndex, c.keeps ? 0 : -1) << c.second;
    }
}

TEST_F(TrackerTest, AmplitudeToleranceIsAChangeInDecibelsOfTheFirstAmplitude)
{
    struct Case {
        double tolerance;
        double second;
        bool keeps;
    };
    // The level compared is 20 log10(|second - first| / first): 10.05 after 10.0 gives 20
    // log10(0.005) = -46 dB, under -40, while 10.2 and 9.8 both give 20 log10(0.02) = -34 dB, over
    // it. No change gives the logarithm of 0, minus infinity, which is under either tolerance.
    const Case cases[] = {
        {-40.0, 10.05, true},                                           // -46 dB
        {-40.0, 10.2, false},                                           // -34 dB
        {-40.0, 9.95, true},  {-40.0, 9.8, false}, {-20.0, 10.5, true}, // -26 dB
        {-20.0, 11.5, false},                                           // -16.5 dB
        {-40.0, 10.0, true},                                            // no change at all
        {-40.0, 0.0, false},                                            // an FFT without a native context
    };
    for (const Case& c : cases) {
        tracker.resetToIdle();
        tracker.amplitudeTolerance = c.tolerance;
        peak(159.0, 10.0);
        peak(159.0, c.second);
        EXPECT_EQ(tracker.trackingSince.has_value(), c.keeps) << c.tolerance << " dB, " << c.second;
    }
}

TEST_F(TrackerTest, CompletesAfterTheStableTimeInWholeSecondsWithThatPeaksAmplitude)
{
    struct Case {
        std::chrono::milliseconds after;
        bool completes;
    };
    // The elapsed time is cut to whole seconds before it is compared with 6: 5900 ms counts as 5
    // and 999 ms as 0. A peak may also come late, as the one after 12 s does, and still complete.
    const Case cases[] = {{5900ms, false}, {6000ms, true}, {999ms, false}, {12s, true}};
    for (const Case& c : cases) {
        // An item with a reading is not matched again, so the reading of a completed case has to
        // be cleared or the next case would start no stretch.
        tracker.schedule->items[0].measured = 0;
        tracker.resetToIdle();
        const auto begin = time;
        peak(159.0, 1.0);
        time = begin + c.after;
        // The stored 1.0004 tells this peak from the first one. Its change of 0.0004 is about -68
        // dB, well within the tolerance.
        peak(160.1, 1.0004);
        EXPECT_EQ(measured(), c.completes ? 1.0004 : 0.0) << c.after.count() << " ms";
        EXPECT_EQ(tracker.trackingSince.has_value(), !c.completes) << c.after.count() << " ms";
    }
}

TEST_F(TrackerTest, TheCompletingPeakStoresIntoTheItemNearestToIt)
{
    // From 161 Hz all three items lie within 20 Hz, so nearness decides: the distances are 11, 1.8
    // and 14 Hz. The completing 160.1 Hz is 10.1, 0.9 and 14.9 Hz away and picks the middle item
    // too.
    tracker.schedule = trackerSchedule("g", {{150.0, 1.0, 0.0}, {159.2, 1.0, 0.0}, {175.0, 1.0, 0.0}});
    peak(161.0, 2.0);
    ASSERT_EQ(tracker.itemIndex, 1);
    time += 6s;
    peak(160.1, 2.0);
    EXPECT_EQ(measured(0), 0.0);
    EXPECT_EQ(measured(1), 2.0);
    EXPECT_EQ(measured(2), 0.0);
    EXPECT_EQ(tracker.itemIndex, -1) << "idle again";
    // A measured item is not matched again; the peak that ended the stretch started none.
    peak(159.2, 2.0);
    // The 150 Hz item is unmeasured and 9.2 Hz away, yet it does not take this peak in place of
    // the measured one.
    EXPECT_FALSE(tracker.trackingSince);
}

TEST_F(TrackerTest, PeaksThatAreNoMeasurementLeaveItIdleAndEndAStretch)
{
    struct Case {
        double f;
        double a;
    };
    // Each pair is sent twice, once to an idle tracker and once into a running stretch. Zero and
    // negative values count as no measurement, like NaN and the infinities; 120 Hz is a proper
    // peak but lies 39.2 Hz from the item.
    const Case cases[] = {{notANumber, 1.0},  {159.2, notANumber}, {infinity, 1.0}, {159.2, infinity},
                          {159.2, -infinity}, {0.0, 1.0},          {159.2, 0.0},    {-159.2, 1.0},
                          {159.2, -1.0},      {120.0, 1.0}};
    for (const Case& c : cases) {
        tracker.resetToIdle();
        peak(c.f, c.a);
        EXPECT_FALSE(tracker.trackingSince) << c.f << " Hz, " << c.a;
        peak(159.2, 1.0);
        ASSERT_TRUE(tracker.trackingSince);
        // Past the stable time, so a peak that was accepted here would complete the stretch and
        // leave a reading behind.
        time += 7s;
        peak(c.f, c.a);
        EXPECT_FALSE(tracker.trackingSince) << c.f << " Hz, " << c.a;
        EXPECT_EQ(measured(), 0.0) << c.f << " Hz, " << c.a;
    }
}

TEST_F(TrackerTest, PeaksAreIgnoredWhileDisarmedOrWithoutSchedule)
{
    tracker.armed = false;
    peak(159.2, 1.0);
    EXPECT_FALSE(tracker.trackingSince);
    tracker.armed = true;
    tracker.schedule.reset();
    peak(159.2, 1.0);
    EXPECT_FALSE(tracker.trackingSince);
}

TEST_F(TrackerTest, AttachTakesTheMeterAndSettingsAndStartsDisarmedAndIdle)
{
    peak(159.2, 1.0);
    FftAnalyzer fft;
    MainPeakMeter meter(fft);
    // Has to be set before attach, which chooses the converter from this unit to the schedule's.
    meter.amplitudeUnit = "m/s^2";
    AnalysisSettings settings;
    settings.calStableTime = 3.0;
    settings.calStableAmp = -30.0;
    settings.calStableFreq = 5.0;
    tracker.attach(meter, settings);
    EXPECT_FALSE(tracker.armed);
    EXPECT_FALSE(tracker.trackingSince);
    EXPECT_EQ(tracker.itemIndex, -1);
    EXPECT_EQ(tracker.stableTime, 3.0);
    EXPECT_EQ(tracker.amplitudeTolerance, -30.0);
    EXPECT_EQ(tracker.frequencyTolerance, 5.0);
    ASSERT_TRUE(tracker.converter);

    // The meter's peaks now reach the tracker, converted to the schedule's g when stored.
    tracker.armed = true;
    // Sent twice: the first time opens a stretch, the second, 3 s later, meets the new stable time
    // of 3.0 and completes it with 9.81 / 9.81 = 1 g. Time still comes from the fixture's clock,
    // which attach leaves in place.
    auto spectrum = std::make_shared<SpectrumResult>();
    spectrum->mainFrequency = 159.0;
    spectrum->mainAmplitude = 9.81; // 1 g in the registry
    meter.onSpectrum(spectrum);
    time += 3s;
    meter.onSpectrum(spectrum);
    EXPECT_NEAR(measured(), 1.0, 1e-12);
}

TEST(TrackerConverter, ConvertsWithinAQuantityOnlyAndToSoundPressureLevels)
{
    struct Case {
        const char* meterUnit;
        const char* scheduleUnit;
        bool converts;
        double in;
        double out;
    };
    // For sound pressure the converter yields a level over 20 µPa: 1 Pa gives 20 log10(50000),
    // about 93.98 dB. A voltage is no acceleration, so those cases get no converter and their in
    // and out go unused.
    const Case cases[] = {
        {"Pa", "dB", true, 1.0, 20.0 * std::log10(1.0 / 2e-5)},
        {"g", "g", true, 1.5, 1.5},
        {"mV", "g", false, 0, 0},
        {"mV/g", "g", false, 0, 0},
    };
    for (const Case& c : cases) {
        StabilityTracker tracker;
        tracker.schedule = trackerSchedule(c.scheduleUnit, {{1000.0, 94.0, 0.0}});
        FftAnalyzer fft;
        MainPeakMeter meter(fft);
        meter.amplitudeUnit = c.meterUnit;
        tracker.attach(meter, AnalysisSettings{});
        ASSERT_EQ(tracker.converter.has_value(), c.converts) << c.meterUnit << " to " << c.scheduleUnit;
        if (c.converts) {
            EXPECT_NEAR(applyUnitConverter(*tracker.converter, c.in), c.out, 1e-9);
        }
    }
}

TEST(NewSensitivity, FollowsTheRatioOfMeasuredToReference)
{
    struct Case {
        const char* unit;
        double reference;
        double measured;
        double v;
        double expected; // 0: refused
    };
    // For a level the ratio comes from the difference, 10^((measured - reference) / 20): 0.5 dB
    // gives 10^0.025, about 1.0593, so 2.0 becomes about 2.1186. For a linear unit it is measured
    // / reference: 1000 * 1.0 / 2.0 = 500.
    const Case cases[] = {
        {"dB", 94.0, 94.5, 2.0, 2.0 * std::pow(10.0, 0.025)},
        {"dB", 114.0, 114.0, 50.0, 50.0},
        {"g", 1.0, 1.1, 1000.0, 1100.0},
        {"g", 2.0, 1.0, 1000.0, 500.0},
        {"g", 0.0, 1.1, 1000.0, 0.0},  // no division by zero
        {"g", -1.0, 1.1, 1000.0, 0.0}, // no negative sensitivity
        {"g", notANumber, 1.1, 1000.0, 0.0},
    };
    for (const Case& c : cases) {
        StabilityTracker tracker;
        tracker.schedule = trackerSchedule(c.unit, {{159.2, c.reference, c.measured}});
        tracker.sensitivity = SensitivityValue{c.v, "", "g"};
        const ScheduleItem& item = tracker.schedule->items[0];
        // A refused case has to yield 0 itself: a NaN carried through from the reference would
        // fail this comparison.
        EXPECT_NEAR(tracker.newSensitivity(item), c.expected, 1e-9 * c.v) << c.unit << " " << c.reference;
        EXPECT_EQ(tracker.toCalibrationRecord() != nullptr, c.expected != 0) << c.unit << " " << c.reference;
        EXPECT_EQ(newSensitivityText(nullptr, tracker, item) == "--", c.expected == 0);
    }
    EXPECT_NEAR(2.0 * std::pow(10.0, 0.025) / 2.0, 1.0593, 1e-4);
}

TEST(NewSensitivity, TextIsDashesUntilMeasuredThenThePreferencesFormatOrTheRealText)
{
    StabilityTracker tracker;
    tracker.schedule = trackerSchedule("g", {{159.2, 1.0, 0.0}});
    // Refers into the tracker's schedule, so the reading written below shows through it; assigning
    // a new schedule would invalidate it.
    const ScheduleItem& item = tracker.schedule->items[0];
    EXPECT_EQ(newSensitivityText(nullptr, tracker, item), "--");
    tracker.schedule->items[0].measured = 1.1;
    EXPECT_EQ(tracker.newSensitivity(item), 0.0) << "no sensitivity";
    EXPECT_EQ(newSensitivityText(nullptr, tracker, item), "--");
    tracker.sensitivity = SensitivityValue{1000.0, "", "g"};
    EXPECT_EQ(newSensitivityText(nullptr, tracker, item), "1100.0");
    PreferencesStore preferences;
    EXPECT_EQ(newSensitivityText(&preferences, tracker, item), preferences.formatValue(1100.0));
}

TEST(CalibrationRecordOfTracker, OnlyForAFullyMeasuredScheduleWithASensitivity)
{
    StabilityTracker tracker;
    // The record is stamped from the tracker's clock, as milliseconds since the epoch, so a fixed
    // time can be compared exactly.
    const auto at = StabilityTracker::TimePoint{} + std::chrono::milliseconds(1718000000000);
    tracker.clock = [at] { return at; };
    EXPECT_EQ(tracker.toCalibrationRecord(), nullptr) << "no schedule";
    tracker.schedule = trackerSchedule("g", {});
    tracker.sensitivity = SensitivityValue{1000.0, "", "m/s^2"};
    // An empty schedule does not count as measured, although no item of it lacks a reading.
    EXPECT_FALSE(tracker.isScheduleMeasured()) << "no items";
    tracker.schedule = trackerSchedule("g", {{80.0, 1.0, 0.98}, {159.2, 1.0, 0.0}});
    EXPECT_FALSE(tracker.isScheduleMeasured());
    EXPECT_EQ(tracker.toCalibrationRecord(), nullptr);

    tracker.schedule->items[1].measured = 1.02;
    ASSERT_TRUE(tracker.isScheduleMeasured());
    const CalibrationRecordPtr record = tracker.toCalibrationRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->time, LocalDateTime::fromEpochMilliseconds(1718000000000));
    // The origin is the sensitivity the tracker was given, with its own unit; the reference unit
    // is the schedule's, and here the two differ.
    EXPECT_EQ(record->origin.v, 1000.0);
    EXPECT_EQ(record->origin.r, "m/s^2");
    EXPECT_EQ(record->refUnit, "g");
    ASSERT_EQ(record->points.size(), 2u);
    EXPECT_EQ(record->points[1].f, 159.2);
    EXPECT_EQ(record->points[1].m, 1.02);
    EXPECT_EQ(record->points[1].rv, 1.0);

    tracker.sensitivity.reset();
    EXPECT_EQ(tracker.toCalibrationRecord(), nullptr);
}

TEST(SetSensitivityCount, StoresTheTruncatedCountAndRefusesLessThanOne)
{
    struct Case {
        double x;
        std::int64_t count; // 0: refused
    };
    // The count is truncated, not rounded, so 0.99 becomes 0 and is refused. NaN, infinity and
    // 1e300 fit no 64-bit integer, and converting them is undefined in C++, so they must be
    // refused before the cast.
    const Case cases[] = {{1100.9, 1100}, {1.0, 1},        {4194304.0, 4194304}, {0.99, 0}, {0.0, 0},
                          {-5.0, 0},      {notANumber, 0}, {infinity, 0},        {1e300, 0}};
    for (const Case& c : cases) {
        DigitalSensitivity sensitivity{417, 0.5, "g", nullptr};
        if (c.count == 0) {
            EXPECT_THROW(setSensitivityCount(sensitivity, c.x), CalibrationError) << c.x;
            EXPECT_EQ(sensitivity.count, 417) << c.x;
            EXPECT_EQ(sensitivity.value, 0.5) << c.x;
        } else {
            setSensitivityCount(sensitivity, c.x);
            EXPECT_EQ(sensitivity.count, c.count);
            // The value becomes 1, so the count alone now states the sensitivity: 1100 counts for
            // 1 g.
            EXPECT_EQ(sensitivity.value, 1.0);
            EXPECT_EQ(sensitivity.unit, "g");
        }
    }
}

TEST(SetSensitivityCount, RefusesInTheLanguageOfThePage)
{
    DigitalSensitivity sensitivity{417, 0.5, "g", nullptr};
    // Gives the refusal's message, or "accepted" if nothing was thrown. Both languages try the
    // same object, so the count checked at the end covers both refusals.
    const auto refusal = [&](const AppLocalizations& localizations) {
        try {
            setSensitivityCount(sensitivity, 0.25, localizations);
        } catch (const CalibrationError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal(AppLocalizations::english()),
              "The new sensitivity 0.25 is not a whole count of at least 1; the sensitivity was not changed.");
    EXPECT_EQ(refusal(AppLocalizations::chinese()), "新灵敏度 0.25 不是不小于1的整数计数，灵敏度未更改。");
    EXPECT_EQ(sensitivity.count, 417);
}

TEST(CalibrationOrigin, StoredTransducerElseTheDevicesOwnSensitivity)
{
    auto transducer = std::make_shared<Transducer>();
    transducer->sensitivity = 10.2;
    transducer->input = "mV";
    transducer->measure = "m/s^2";

    InputSensitivity own;
    // 838861 counts stand for 2.0 g, which makes the device's own sensitivity 419430.5 counts per
    // g.
    own.vudorarov = {838861, 2.0, "g", nullptr};
    InputSensitivity bare = own;
    bare.transducer = TransducerLink{1.0, "", "g", nullptr};
    InputSensitivity linked = own;
    linked.transducer = TransducerLink{1.0, "", "g", transducer};
    InputSensitivity zeroValue = own;
    // The value is the divisor, so with 0 there is no origin to give.
    zeroValue.vudorarov.value = 0.0;

    struct Case {
        const InputSensitivity* input;
        bool present;
        SensitivityValue expected;
    };
    const Case cases[] = {
        {&own, true, {838861 / 2.0, "", "g"}},
        {&bare, true, {838861 / 2.0, "", "g"}}, // a bare link is no transducer: never its 1.0
        {&linked, true, {10.2, "mV", "m/s^2"}},
        {&zeroValue, false, {}},
    };
    for (const Case& c : cases) {
        const auto origin = calibrationOrigin(*c.input);
        ASSERT_EQ(origin.has_value(), c.present);
        if (!origin)
            continue;
        EXPECT_EQ(origin->v, c.expected.v);
        EXPECT_EQ(origin->l, c.expected.l);
        EXPECT_EQ(origin->r, c.expected.r);
    }
}

class CalibrationAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sensor->inputs.resize(2);
        sensor->inputs[0].sensitivity.vudorarov = {1000, 1.0, "g", nullptr};
        sensor->inputs[1].sensitivity.vudorarov = {500, 1.0, "g", nullptr};
        schedule = trackerSchedule("g", {{159.2, 1.0, 0.0}});
        schedule.specU = SpectrumUnit::rms;
    }
    SensorPtr sensor = std::make_shared<Sensor>();
    CalibrationSchedule schedule;
    ManualScheduler scheduler;
    StabilityTracker::TimePoint time = StabilityTracker::TimePoint{} + 1000h;
};

TEST_F(CalibrationAnalysisTest, EachInputGetsItsOwnScheduleCopySensitivityAndSpectrumUnit)
{
    // A reading left in the given schedule must not reach the trackers, whose copies start at 0.
    schedule.items[0].measured = 3.0;
    CalibrationAnalysis analysis(sensor, schedule, scheduler);
    ASSERT_EQ(analysis.chains.size(), 2u);
    EXPECT_FALSE(analysis.calibrating);
    EXPECT_EQ(analysis.recorder, nullptr);
    for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_EQ(analysis.calibrationChain(j).spectrumUnit, SpectrumUnit::rms);
        ASSERT_TRUE(analysis.tracker(j).schedule);
        EXPECT_EQ(analysis.tracker(j).schedule->items.at(0).measured, 0.0);
        EXPECT_FALSE(analysis.tracker(j).armed);
    }
    EXPECT_EQ(analysis.tracker(0).sensitivity->v, 1000.0);
    EXPECT_EQ(analysis.tracker(1).sensitivity->v, 500.0);
    analysis.tracker(0).schedule->items[0].measured = 1.0;
    EXPECT_EQ(analysis.tracker(1).schedule->items[0].measured, 0.0) << "independent copies";
}

TEST_F(CalibrationAnalysisTest, AStretchBegunBeforeAStopContinuesAfterANewStartAndMayCompleteAtOnce)
{
    CalibrationAnalysis analysis(sensor, schedule, scheduler);
    analysis.setClock([this] { return time; });
    analysis.startCalibration();
    ASSERT_TRUE(analysis.calibrating);
    StabilityTracker& tracker = analysis.tracker(0);
    tracker.onPeak(159.0, "Hz", 1.0, "g");
    ASSERT_TRUE(tracker.trackingSince);

    // Stopping disarms the trackers but resets nothing, so the stretch keeps its start time.
    analysis.stopCalibration();
    EXPECT_FALSE(analysis.calibrating);
    EXPECT_FALSE(tracker.armed);
    EXPECT_TRUE(tracker.trackingSince) << "the stretch stays";
    time += 10s;
    tracker.onPeak(159.0, "Hz", 1.0, "g");
    EXPECT_EQ(tracker.schedule->items[0].measured, 0.0) << "frozen while disarmed";

    // Starting again arms without resetting. The stretch's age counts from its first peak, pause
    // included, so 10 s have passed and the next peak completes it.
    analysis.startCalibration();
    tracker.onPeak(159.0, "Hz", 1.0, "g");
    EXPECT_EQ(tracker.schedule->items[0].measured, 1.0);
    EXPECT_FALSE(analysis.isInputCalibrated(0)) << "not while calibrating, even fully measured";
    analysis.stopCalibration();
    EXPECT_TRUE(analysis.isInputCalibrated(0));
    EXPECT_FALSE(analysis.isInputCalibrated(1));
    EXPECT_FALSE(analysis.isInputCalibrated(2)) << "no such input";
}

TEST_F(CalibrationAnalysisTest, AFactoryOfOtherChainsIsRefused)
{
    // Hands out a vibration chain whatever kind is asked for; the analysis has to reject it while
    // it is being constructed.
    const auto vibration = [](ChainKind) { return makeProcessingChain(ChainKind::Vibration); };
    EXPECT_THROW({ CalibrationAnalysis analysis(sensor, schedule, scheduler, vibration); }, std::invalid_argument);
}

} // namespace
} // namespace sonvarex
