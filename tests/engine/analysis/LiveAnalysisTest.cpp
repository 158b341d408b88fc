/*
 * Runs a live analysis against a simulated device, a fake numerics library and a hand-driven
 * scheduler, and checks what reaches the chains and the recorder. Blocks go from the plugin
 * through the message channel into a queue, and are decoded, resampled if needed, pushed to one
 * chain per input and written to the recorder when the scheduler runs. Recording chains and a fake
 * recorder keep copies of what they get, and their hooks let a test look at the state in the
 * middle of a stop. A started analysis drops the first two blocks from the device, so three must
 * be delivered before anything is pushed. Tests of block shapes and order hand blocks straight to
 * the analysis, past that drop.
 */
#include "engine/analysis/AcquisitionStops.h"
#include "engine/analysis/LiveAnalysis.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/ManualScheduler.h"
#include "engine/analysis/AcousticLiveAnalysis.h"
#include "engine/device/DeviceInfo.h"
#include "engine/device/DevicePlugin.h"
#include "engine/native/FakeLibrary.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"
#include "support/RecordingMessages.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

// 12345 and 23456 counts per 1.0 m/s^2; 1 g (9.81 m/s^2) peak at 159.2 Hz on input 1.
const std::string accelerometerEntry = R"({"id": "acc", "name": "Accelerometer", "manu": "M", "prod": "P", "sn": "S",
    "type": 2, "descriptors": ["ABC    11234561234523456230405"], "freqs": [48000, 44100], "formats": [1, 2, 3],
    "inputs": [{"signal": [{"kind": "sine", "frequency": 159.2, "amplitude": 9.81}]},
               {"signal": [{"kind": "sine", "frequency": 80, "amplitude": 4.905}]}]})";
// 100000 counts per 1.0 V; 0.5 V peak on input 1, silence on input 2.
const std::string conditionerEntry = R"({"id": "cond", "name": "Volts", "manu": "M", "prod": "P", "sn": "S",
    "type": 2, "descriptors": ["COND   265432101000000100000230405"], "freqs": [44100], "formats": [1],
    "inputs": [{"signal": [{"kind": "sine", "frequency": 50, "amplitude": 0.5}]}, {"signal": []}]})";

// Four plain audio inputs of silence.
const std::string quadEntry = R"({"id": "quad", "name": "Quad", "manu": "M", "prod": "P", "sn": "S",
    "type": 0, "chs": 4, "freqs": [48000], "formats": [1, 2],
    "inputs": [{"signal": []}, {"signal": []}, {"signal": []}, {"signal": []}]})";

// Joins the entries into one device list. A comma goes before an entry unless the text still ends
// in the opening bracket, so the first entry gets none and an empty list stays valid JSON.
std::string setOf(std::initializer_list<std::string> entries)
{
    std::string text = R"({"devices": [)";
    for (const auto& e : entries)
        text += (text.back() == '[' ? "" : ",") + e;
    return text + "]}";
}

// One push as the analyzer saw it, with the samples copied out so that later blocks cannot change
// what a test compares.
struct Push {
    std::vector<double> samples;
    std::int64_t count;
    LocalDateTime time;
};

// What one input's chain was given, in order, and how often it was reset.
struct ChainLog {
    std::vector<SignalInfo> configured;
    std::vector<Push> pushes;
    int resets = 0;
    // Runs inside the reset, after the count has gone up, so a test can check what the analysis
    // has already shut down at that moment.
    std::function<void()> onReset;
};

// Writes into a log it shares with the test. The log is held by shared pointer, so it stays
// readable whatever happens to the chain.
class RecordingAnalyzer : public Analyzer {
public:
    explicit RecordingAnalyzer(std::shared_ptr<ChainLog> log) : log(std::move(log)) {}
    void configure(const SignalInfo& signal, const AnalysisSettings&, const PreferencesStore&) override
    {
        log->configured.push_back(signal);
    }
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override
    {
        log->pushes.push_back({*samples, count, time});
    }
    void reset() override
    {
        ++log->resets;
        if (log->onReset)
            log->onReset();
    }

private:
    std::shared_ptr<ChainLog> log;
};

// A chain whose one analyzer is the recording one, so what the log holds is what the analysis gave
// the chain.
class RecordingChain : public ProcessingChain {
public:
    RecordingChain(ChainKind kind, std::shared_ptr<ChainLog> log) : ProcessingChain(kind)
    {
        add<RecordingAnalyzer>(std::move(log));
    }
};

// Stands in for the recorder: it counts the calls and keeps copies of the blocks. Clearing taking
// makes it refuse the processed lists, while the raw blocks are still expected to arrive.
struct FakeRecorder : LiveAnalysisRecorder {
    struct Write {
        std::vector<std::int32_t> raw;
        std::int64_t chs, frames;
        std::vector<std::vector<double>> processed;
        int rate;
    };
    int conditionsSelected = 0;
    int stops = 0;
    bool taking = true; // what takesLists answers
    std::vector<Write> writes;
    std::function<void()> onStop;

    bool takesLists() const override { return taking; }

    void selectRecordConditions(AnalysisSettings&) override { ++conditionsSelected; }
    void stopRecorder(RecordStore*, const SensorPtr&) override
    {
        // Counted before the hook runs, so a stop whose hook throws is still counted.
        ++stops;
        if (onStop)
            onStop();
    }
    void writeTriggered(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                        const std::vector<std::vector<double>>& processed, int rate) override
    {
        // The span is just a view of the caller's samples, so they are copied here to be compared
        // after the call.
        writes.push_back({{raw.begin(), raw.end()}, chs, frames, processed, rate});
    }
};

// Largest absolute value, so a trough counts like a crest. An empty list gives 0, the same as
// silence, so tests check that a push exists before they read its peak.
double peakOf(const std::vector<double>& samples)
{
    double peak = 0.0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// Owns the scheduler, the simulated device, the recorder and the analysis under test. Nothing is
// processed until a test runs the scheduler, which makes the steps between arrival and processing
// observable.
class LiveAnalysisTest : public testing::FakeLibraryTest {
protected:
    void SetUp() override
    {
        FakeLibraryTest::SetUp();
        resetDevicePlugin();
        // The same plugin answers the method calls and sends the sample blocks, so both channels
        // must lead to it before a device is listed or started.
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        ASSERT_TRUE(plugin->loadDeviceText(setOf({accelerometerEntry, conditionerEntry, quadEntry}), "test"));
    }
    void TearDown() override
    {
        // The analysis goes first, while the plugin and both channels it was started with are
        // still in place.
        analysis.reset();
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, nullptr);
        registerMessageChannel(sampleMessageChannelName, nullptr);
        FakeLibraryTest::TearDown();
    }

    // The listed device and a sensor stored over it with the device's own sensitivities.
    SensorPtr sensorOf(const std::string& id, DeviceType type)
    {
        auto sensor = std::make_shared<Sensor>();
        // Looks the device up through the plugin's own listing, so the sensor carries the counts,
        // values and units read from the device text. An unknown id records a failure and returns
        // a sensor without device or inputs.
        for (const DeviceInfo& d : DevicePlugin::listDevices({}))
            if (d.id == id)
                sensor->device = std::make_shared<DeviceInfo>(d);
        EXPECT_TRUE(sensor->device) << id;
        if (!sensor->device)
            return sensor;
        sensor->devId = id;
        sensor->deviceType = type;
        for (const DeviceInput& in : sensor->device->inputs) {
            InputChannel channel;
            channel.sensitivity.vudorarov.count = in.count;
            channel.sensitivity.vudorarov.value = in.value;
            channel.sensitivity.vudorarov.unit = in.unit;
            sensor->inputs.push_back(channel);
        }
        return sensor;
    }

    // Builds an analysis whose chains log into chainLogs, one log per input in input order. The
    // returned reference is valid until the next call, which replaces the analysis.
    template <class Analysis = LiveAnalysis>
    Analysis& make(SensorPtr sensor, ChainKind kind = ChainKind::Vibration)
    {
        // Must come before the construction: the factory appends during it, and logs left from an
        // earlier analysis would shift the indices.
        chainLogs.clear();
        auto made = std::make_unique<Analysis>(std::move(sensor), recorder, kind, nullptr, scheduler,
                                               [this](ChainKind k) {
                                                   chainLogs.push_back(std::make_shared<ChainLog>());
                                                   return std::make_unique<RecordingChain>(k, chainLogs.back());
                                               });
        Analysis& ref = *made;
        // The previous analysis, if there is one, is destroyed here, after the new one has been
        // built.
        analysis = std::move(made);
        return ref;
    }

    // Sends n blocks and lets the analysis process them.
    void deliver(std::int64_t n)
    {
        plugin->produceBlocks(n);
        scheduler.runDue();
    }

    testing::TempDataFolder folder;
    ManualScheduler scheduler;
    std::shared_ptr<SimulatedDevicePlugin> plugin = std::make_shared<SimulatedDevicePlugin>(scheduler);
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    std::vector<std::shared_ptr<ChainLog>> chainLogs;
    // Declared last and so destroyed first, before the scheduler and the recorder it was given.
    std::unique_ptr<LiveAnalysis> analysis;
};

// A preferred value the device offers is kept; otherwise the first in the device's list is taken.
// With 44100 preferred, {32000, 16000} gives 32000, and with PCM24 preferred, {3, 1} gives PCM32.
// An empty format list gives PCM16, while an empty rate list leaves the preferred rate.
TEST_F(LiveAnalysisTest, NegotiatesRateAndFormatWithTheDevice)
{
    struct Case {
        const char* what;
        std::vector<int> freqs;
        std::vector<int> formats;
        int rate;
        SampleFormat format;
        // Set when either value was replaced, not the format alone: the row that falls back to
        // 32000 keeps PCM24 and still expects true.
        bool changed;
    };
    const Case cases[] = {
        {"both offered", {48000, 44100}, {1, 2}, 44100, SampleFormat::PCM24, false},
        {"neither offered", {48000}, {1}, 48000, SampleFormat::PCM16, true},
        {"rate not offered", {32000, 44100, 16000}, {2}, 44100, SampleFormat::PCM24, false},
        {"rate not offered", {32000, 16000}, {2}, 32000, SampleFormat::PCM24, true},
        {"no formats", {44100}, {}, 44100, SampleFormat::PCM16, true},
        {"first format taken", {44100}, {3, 1}, 44100, SampleFormat::PCM32, true},
        // Nothing to negotiate: the preferred rate is asked for.
        {"no rates", {}, {2}, 44100, SampleFormat::PCM24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreferencesStore& prefs = getPreferences();
        prefs.defSampleFreq = 44100;
        prefs.defSampleFormat = SampleFormat::PCM24;
        auto sensor = std::make_shared<Sensor>();
        sensor->device = std::make_shared<DeviceInfo>();
        sensor->device->id = "not connected";
        sensor->device->freqs = c.freqs;
        sensor->device->formats = c.formats;
        LiveAnalysis& live = make(sensor);
        // The start fails, yet the negotiated rate and format can be read, because they are
        // settled before the device is asked to sample.
        EXPECT_FALSE(live.startAcquisition()); // the plugin knows no such device
        EXPECT_EQ(live.rate, c.rate);
        EXPECT_EQ(live.format, c.format);
        EXPECT_EQ(live.formatChanged, c.changed);
    }
}

TEST_F(LiveAnalysisTest, AFormatIndexOutsideTheFourFormatsIsAnError)
{
    auto sensor = std::make_shared<Sensor>();
    sensor->device = std::make_shared<DeviceInfo>();
    sensor->device->freqs = {48000};
    // The preferred PCM24 is not on the list, so the first entry is taken, and 4 has no format to
    // become. The error must come before the analysis counts as running.
    sensor->device->formats = {4};
    getPreferences().defSampleFormat = SampleFormat::PCM24;
    LiveAnalysis& live = make(sensor);
    EXPECT_THROW(live.startAcquisition(), std::runtime_error);
    EXPECT_FALSE(live.running);
}

TEST_F(LiveAnalysisTest, WithoutADeviceNothingStarts)
{
    auto sensor = std::make_shared<Sensor>();
    // The inputs are there although the device is not, so chains exist and the log can show that
    // they were left unconfigured.
    sensor->inputs.resize(2);
    LiveAnalysis& live = make(sensor);
    EXPECT_FALSE(live.startAcquisition());
    EXPECT_FALSE(plugin->sampling());
    // The missing device is noticed before the recorder is asked for its conditions.
    EXPECT_EQ(recorder->conditionsSelected, 0);
    EXPECT_TRUE(chainLogs[0]->configured.empty());
}

// Follows one run through start, drop, processing, stop and a second start. The chains survive the
// stop, so the same logs go on counting.
TEST_F(LiveAnalysisTest, StartsProcessesTheThirdBlockOnwardsAndStops)
{
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    EXPECT_TRUE(plugin->sampling());
    EXPECT_EQ(plugin->samplingDeviceId(), "acc");
    EXPECT_EQ(live.rate, 48000);
    EXPECT_EQ(live.format, SampleFormat::PCM24);
    EXPECT_FALSE(live.formatChanged);
    ASSERT_EQ(chainLogs.size(), 2u);
    for (const auto& log : chainLogs) {
        ASSERT_EQ(log->configured.size(), 1u);
        EXPECT_EQ(log->configured[0].sampleRate, 48000);
        EXPECT_EQ(log->configured[0].unit, "g"); // the preferences show acceleration in g
    }

    deliver(2);
    EXPECT_TRUE(chainLogs[0]->pushes.empty()) << "the first two blocks after a start are dropped";
    // Sends a block without running the scheduler, to tell arrival apart from processing.
    plugin->produceBlocks(1);
    EXPECT_TRUE(chainLogs[0]->pushes.empty()) << "blocks are processed later, not inside the message";
    scheduler.runDue();
    ASSERT_EQ(chainLogs[0]->pushes.size(), 1u);
    ASSERT_EQ(chainLogs[1]->pushes.size(), 1u);
    const Push& first = chainLogs[0]->pushes[0];
    EXPECT_EQ(first.count, 4800); // 1/10 s at 48 kHz
    EXPECT_EQ(first.samples.size(), 4800u);
    // 9.81 m/s^2 is 1 g; the sampled peak of a 159.2 Hz tone lies within 1e-4 of it.
    EXPECT_NEAR(peakOf(first.samples), 1.0, 2e-4);
    // Input 2 is 4.905 m/s^2, which is 0.5 g, so swapped inputs would show here.
    EXPECT_NEAR(peakOf(chainLogs[1]->pushes[0].samples), 0.5, 2e-4);
    const LocalDateTime& other = chainLogs[1]->pushes[0].time;
    EXPECT_TRUE(first.time.second == other.second && first.time.millisecond == other.millisecond &&
                first.time.microsecond == other.microsecond)
        << "one time stamp per block";

    // One push is already there and these three blocks add three, since the drop applies to the
    // start alone.
    deliver(3);
    EXPECT_EQ(chainLogs[0]->pushes.size(), 4u);

    live.stopAcquisition();
    EXPECT_FALSE(live.running);
    EXPECT_FALSE(plugin->sampling());
    EXPECT_EQ(chainLogs[0]->resets, 1);
    EXPECT_EQ(chainLogs[1]->resets, 1);
    // The scheduler runs too, so a block still queued or accepted after the stop would show up as
    // a fifth push.
    deliver(3);
    EXPECT_EQ(chainLogs[0]->pushes.size(), 4u);

    // A new start drops its own first two blocks again.
    ASSERT_TRUE(live.startAcquisition());
    deliver(2);
    EXPECT_EQ(chainLogs[0]->pushes.size(), 4u);
    deliver(1);
    EXPECT_EQ(chainLogs[0]->pushes.size(), 5u);
}

// The device encodes the same 1 g tone in the chosen format, and the analysis must decode it back
// to 1 g. At 44100 Hz this includes dividing out the sensor's gain of 1.00329051; left in, it
// would miss the 2e-4 tolerance.
TEST_F(LiveAnalysisTest, DecodesThePhysicalTruthInEveryFormatAndRate)
{
    struct Case {
        SampleFormat format;
        int rate;
        double tolerance; // g: one quantisation step of the format, plus the sampling of the peak
    };
    // 12345 counts per m/s^2: a PCM16 step of 256 counts is 0.0021 g, a PCM24 step 8e-6 g.
    for (const Case& c : {Case{SampleFormat::PCM16, 48000, 3e-3}, Case{SampleFormat::PCM24, 48000, 2e-4},
                          Case{SampleFormat::PCM32, 48000, 2e-4}, Case{SampleFormat::PCM24, 44100, 2e-4},
                          Case{SampleFormat::PCM16, 44100, 3e-3}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.format) << " at " << c.rate);
        getPreferences().defSampleFormat = c.format;
        getPreferences().defSampleFreq = c.rate;
        LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
        ASSERT_TRUE(live.startAcquisition());
        EXPECT_EQ(live.format, c.format);
        EXPECT_EQ(live.rate, c.rate);
        deliver(4);
        // Four blocks less the two dropped. The peak is then read from the second push, which is a
        // full block of c.rate / 10 samples: 4800 at 48 kHz, 4410 at 44.1 kHz.
        ASSERT_EQ(chainLogs[0]->pushes.size(), 2u);
        EXPECT_EQ(chainLogs[0]->pushes[0].count, c.rate / 10);
        EXPECT_NEAR(peakOf(chainLogs[0]->pushes[1].samples), 1.0, c.tolerance);
        live.stopAcquisition();
    }
}

TEST_F(LiveAnalysisTest, WithoutGainCorrectionTheSensorsGainStaysInTheValues)
{
    // Stored as a microphone, the accelerometer's samples are not divided by the 44100 Hz gain.
    getPreferences().defSampleFreq = 44100;
    // The type is what decides about the gain correction; the device and its signal are the same
    // as in the tests that expect 1.0.
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Mic));
    ASSERT_TRUE(live.startAcquisition());
    deliver(3);
    ASSERT_EQ(chainLogs[0]->pushes.size(), 1u);
    EXPECT_NEAR(peakOf(chainLogs[0]->pushes[0].samples), 1.00329051, 2e-4);
}

// Input 1 has a link with a transducer behind it and is converted to g. Input 2 has a link with
// the same numbers but a null transducer, and stays in the device's volts.
TEST_F(LiveAnalysisTest, AStoredTransducerGivesItsMeasureUnitAndABareLinkTheVoltage)
{
    getPreferences().defSampleFreq = 44100;
    getPreferences().defSampleFormat = SampleFormat::PCM16;
    SensorPtr sensor = sensorOf("cond", DeviceType::Conditioner);
    ASSERT_EQ(sensor->inputs.size(), 2u);
    ASSERT_EQ(sensor->inputs[0].sensitivity.vudorarov.unit, "V");
    auto transducer = std::make_shared<Transducer>();
    transducer->sensitivity = 100.0;
    transducer->input = "mV";
    transducer->measure = "g";
    sensor->inputs[0].sensitivity.transducer = TransducerLink{};
    sensor->inputs[0].sensitivity.transducer->transducer = transducer;
    sensor->inputs[1].sensitivity.transducer = TransducerLink{100.0, "mV", "g", nullptr};

    LiveAnalysis& live = make(sensor);
    ASSERT_TRUE(live.startAcquisition());
    EXPECT_EQ(chainLogs[0]->configured.at(0).unit, "g");
    EXPECT_EQ(chainLogs[1]->configured.at(0).unit, "V");
    deliver(3);
    ASSERT_EQ(chainLogs[0]->pushes.size(), 1u);
    // 0.5 V = 500 mV over 100 mV/g; a PCM16 step is 2.56 mV = 0.0256 g.
    EXPECT_NEAR(peakOf(chainLogs[0]->pushes[0].samples), 5.0, 0.03);
    // Input 2 has no signal, so exact zero is expected, with no tolerance for a quantisation step.
    EXPECT_EQ(peakOf(chainLogs[1]->pushes[0].samples), 0.0);

    // The preferences' acceleration unit is what the chain gets.
    live.stopAcquisition();
    getPreferences().unitShown.acc = "m/s^2";
    ASSERT_TRUE(live.startAcquisition());
    // Index 1 is the second start: the chain is kept and configured again, so the changed unit
    // takes effect without a new analysis.
    EXPECT_EQ(chainLogs[0]->configured.at(1).unit, "m/s^2");
    deliver(3);
    // 5 g is 49.05 m/s^2, and the tolerance is scaled by the same 9.81.
    EXPECT_NEAR(peakOf(chainLogs[0]->pushes.back().samples), 5.0 * 9.81, 0.03 * 9.81);
}

// The input keeps its place in the lists although it is switched off, so the recorder can still
// match list j to input j.
TEST_F(LiveAnalysisTest, ADisabledInputGetsNoPushesAndAnEmptyListForTheRecorder)
{
    SensorPtr sensor = sensorOf("acc", DeviceType::Sensor);
    sensor->inputs[0].enabled = false;
    LiveAnalysis& live = make(sensor);
    ASSERT_TRUE(live.startAcquisition());
    deliver(3);
    EXPECT_TRUE(chainLogs[0]->pushes.empty());
    ASSERT_EQ(chainLogs[1]->pushes.size(), 1u);
    ASSERT_EQ(recorder->writes.size(), 1u);
    const FakeRecorder::Write& write = recorder->writes[0];
    EXPECT_EQ(write.chs, 2);
    EXPECT_EQ(write.frames, 4800);
    // The raw block is passed on whole, disabled input included: 2 inputs of 4800 frames are 9600
    // values.
    EXPECT_EQ(write.raw.size(), 9600u);
    EXPECT_EQ(write.rate, 48000);
    ASSERT_EQ(write.processed.size(), 2u);
    EXPECT_TRUE(write.processed[0].empty());
    EXPECT_EQ(write.processed[1], chainLogs[1]->pushes[0].samples);
}

// A block passes when its input count is the device's, its count per input is positive and the
// product matches its length. Each row breaks one of these.
TEST_F(LiveAnalysisTest, BlocksOfTheWrongShapeAreDropped)
{
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    // 2 x (-2^63 + 2) is -2^64 + 4, which is 4 modulo 2^64, so a check of the wrapped product
    // alone would accept a block of 4 samples.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::min() + 2; // 2 x huge wraps to 4
    struct Case {
        const char* what;
        std::size_t size;
        std::int64_t chs;
        std::int64_t countPerCh;
    };
    const Case cases[] = {
        {"three inputs for two", 3 * 480, 3, 480},
        {"one sample short", 2 * 480 - 1, 2, 480},
        {"one sample long", 2 * 480 + 1, 2, 480},
        {"no samples per input", 0, 2, 0},
        {"negative count", 4, 2, -2},
        {"count whose product wraps", 4, 2, huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Handed in directly, so the two blocks dropped after a start do not hide the result: a
        // block accepted by mistake would be pushed at once.
        live.acceptRawBlock(RawSampleBlock{std::vector<std::int32_t>(c.size, 1000), c.chs, c.countPerCh});
        scheduler.runDue();
        EXPECT_TRUE(chainLogs[0]->pushes.empty());
    }
    // A block of the right shape still gets through, which shows that the rejected ones did not
    // stop the analysis.
    live.acceptRawBlock(RawSampleBlock{std::vector<std::int32_t>(2 * 480, 1000), 2, 480});
    scheduler.runDue();
    ASSERT_EQ(chainLogs[0]->pushes.size(), 1u);
    EXPECT_EQ(chainLogs[0]->pushes[0].count, 480);
}

// Four inputs let a positive count wrap. With two, the count would have to be 2^63 + 2, which a
// signed 64-bit integer cannot hold, so a test for negative counts would be enough there.
TEST_F(LiveAnalysisTest, ACountWhoseProductWrapsToTheBlockLengthIsDropped)
{
    LiveAnalysis& live = make(sensorOf("quad", DeviceType::Mic));
    ASSERT_TRUE(live.startAcquisition());
    // 4 x (2^62 + 1) is 4 modulo 2^64.
    live.acceptRawBlock(RawSampleBlock{std::vector<std::int32_t>(4, 1), 4, (std::int64_t(1) << 62) + 1});
    scheduler.runDue();
    EXPECT_TRUE(chainLogs[0]->pushes.empty());
    // The same four samples with the true count of 1 are accepted, so it was the count that had
    // the other block refused.
    live.acceptRawBlock(RawSampleBlock{std::vector<std::int32_t>(4, 1), 4, 1});
    scheduler.runDue();
    EXPECT_EQ(chainLogs[0]->pushes.size(), 1u);
}

TEST_F(LiveAnalysisTest, QueuedBlocksAreProcessedInArrivalOrder)
{
    SensorPtr sensor = sensorOf("acc", DeviceType::Mic);
    // One count per volt makes the decoded value equal to the raw number, so each push can be
    // recognised and compared exactly. The microphone type keeps the gain correction out of it.
    sensor->inputs[0].sensitivity.vudorarov = {1, 1.0, "V", nullptr};
    sensor->inputs[1].sensitivity.vudorarov = {1, 1.0, "V", nullptr};
    LiveAnalysis& live = make(sensor);
    ASSERT_TRUE(live.startAcquisition());
    for (std::int32_t n = 1; n <= 3; ++n)
        live.acceptRawBlock(RawSampleBlock{{n, -n}, 2, 1});
    // All three blocks are waiting by now, and one run of the scheduler has to process them in the
    // order they came.
    scheduler.runDue();
    ASSERT_EQ(chainLogs[0]->pushes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chainLogs[0]->pushes[i].samples, std::vector<double>{double(i + 1)});
        EXPECT_EQ(chainLogs[1]->pushes[i].samples, std::vector<double>{-double(i + 1)});
    }
}

TEST_F(LiveAnalysisTest, ASensorStoredWithAnotherInputCountIsRefusedWithAMessage)
{
    SensorPtr sensor = sensorOf("acc", DeviceType::Sensor);
    sensor->name = "Shaker";
    // The stored sensor now has three inputs while its device still delivers two.
    sensor->inputs.resize(3);
    LiveAnalysis& live = make(sensor);
    try {
        live.startAcquisition();
        // Reached when the start did not throw. It records the failure without leaving the test,
        // so the checks of the stopped state below still run.
        ADD_FAILURE() << "a sensor of three inputs started on a device of two";
    } catch (const AcquisitionError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("3 inputs"), std::string::npos) << text;
        EXPECT_NE(text.find("delivers 2"), std::string::npos) << text;
    }
    EXPECT_FALSE(live.running);
    EXPECT_FALSE(plugin->sampling());
    // The refusal has to come before the block stream is opened and before the chains are
    // configured, so there is nothing to undo.
    EXPECT_FALSE(live.hasBlockStream());
    for (const auto& log : chainLogs)
        EXPECT_TRUE(log->configured.empty());
}

// The recorder stops while the device still samples, then sampling and the block stream end, then
// the chains are reset, and the resamplers are released after that. The hooks check the state at
// each step, since the end state alone would not show the order.
TEST_F(LiveAnalysisTest, StopsInOrderAndReleasesTheResamplersLast)
{
    AnalysisSettings& shared = getAnalysisSettings();
    // A rate other than the device's gives both inputs a resampler, so there is something to
    // release.
    shared.freq = 6000;
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    ASSERT_EQ(log.calls["CreateResamplerContext"], 2);

    std::vector<std::string> order;
    recorder->onStop = [&] {
        order.push_back("recorder");
        EXPECT_TRUE(plugin->sampling());
        EXPECT_TRUE(live.hasBlockStream());
    };
    chainLogs[0]->onReset = [&] {
        order.push_back("chain 0");
        EXPECT_FALSE(plugin->sampling());
        EXPECT_FALSE(live.hasBlockStream());
        // Still running during the resets: the flag falls once the stop is through.
        EXPECT_TRUE(live.running);
        // A resampler released before the chains are reset would already be in this list.
        EXPECT_TRUE(log.released.empty());
    };
    chainLogs[1]->onReset = [&] { order.push_back("chain 1"); };
    live.stopAcquisition();
    EXPECT_EQ(order, (std::vector<std::string>{"recorder", "chain 0", "chain 1"}));
    EXPECT_FALSE(live.running);
    EXPECT_EQ(log.released.size(), 2u);
    EXPECT_TRUE(std::all_of(live.resamplers.begin(), live.resamplers.end(), [](const auto& r) { return !r; }));

    // Stopped, and stopped again: nothing more happens.
    live.stopAcquisition();
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_EQ(chainLogs[0]->resets, 1);
    EXPECT_EQ(log.released.size(), 2u);
}

// The recorder is the first to be stopped, so its error arrives while the device is still
// sampling. The rest of the stop must be carried out before the error is passed on.
TEST_F(LiveAnalysisTest, AFailingRecorderStillStopsTheDeviceAndItsErrorPasses)
{
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    recorder->onStop = [] { throw std::runtime_error("disk full"); };
    EXPECT_THROW(live.stopAcquisition(), std::runtime_error);
    EXPECT_FALSE(live.running);
    EXPECT_FALSE(plugin->sampling());
    EXPECT_EQ(chainLogs[0]->resets, 1);
}

// The same failing stop, called the way a page calls it: the error's text is shown on the page and
// nothing is thrown.
TEST_F(LiveAnalysisTest, ThePagesStopShowsAFailureOnThePageInsteadOfPassingIt)
{
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    recorder->onStop = [] { throw std::runtime_error("disk full"); };
    testing::RecordingMessages page;
    EXPECT_NO_THROW(stopVibrationAcquisition(page, live));
    EXPECT_EQ(page.shown, (std::vector<std::string>{"disk full"}));
    EXPECT_FALSE(plugin->sampling());
    // The recorder's hook would throw again if it were reached, so an unchanged message count
    // shows that the second stop does not get that far.
    stopAcousticAcquisition(page, live);
    EXPECT_EQ(page.shown.size(), 1u) << "a stopped analysis stops quietly";
}

// A wake lock held in memory. It counts the releases, since the held flag alone cannot tell a
// needless release from none.
class CountingWakeLock : public WakeLock {
public:
    void enable() override { held = true; }
    void disable() override
    {
        held = false;
        ++releases;
    }
    bool enabled() const override { return held; }
    bool held = false;
    int releases = 0;
};

TEST(LiveAnalysisWakelockHelper, LetsTheDisplaySleepOnlyWhenItIsHeld)
{
    CountingWakeLock lock;
    // The lock is not held yet, so the helper must leave it alone.
    WakelockHelper::disableWakelock(lock);
    EXPECT_EQ(lock.releases, 0);
    lock.enable();
    WakelockHelper::disableWakelock(lock);
    EXPECT_FALSE(lock.held);
    EXPECT_EQ(lock.releases, 1);
}

// 6000 is accepted and resampled to, while 0 and 7000 leave the device's 48000. Integration needs
// the resampler even when the rate stays, so the last row creates two although 48000 goes in and
// 48000 comes out.
TEST_F(LiveAnalysisTest, TheVibrationPageResamplesToAnAcceptedFrequency)
{
    struct Case {
        int freq;
        CalculusType calcu;
        bool resampled;
        int chainRate;
    };
    for (const Case& c : {Case{6000, CalculusType::none, true, 6000}, Case{0, CalculusType::none, false, 48000},
                          Case{7000, CalculusType::none, false, 48000}, Case{0, CalculusType::integral, true, 48000}}) {
        SCOPED_TRACE(::testing::Message() << c.freq << " " << static_cast<int>(c.calcu));
        // The calls add up over the test, so they are cleared for each row to count from 0.
        log.calls.clear();
        getAnalysisSettings().freq = c.freq;
        getAnalysisSettings().calcu = c.calcu;
        LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
        ASSERT_TRUE(live.startAcquisition());
        // After a start the analysis's own settings hold the rate the chains really get, not the
        // one asked for: a request for 7000 reads 48000.
        EXPECT_EQ(live.settings.freq, c.chainRate);
        EXPECT_EQ(log.calls["CreateResamplerContext"], c.resampled ? 2 : 0);
        for (const auto& chain : chainLogs) {
            ASSERT_EQ(chain->configured.size(), 1u);
            EXPECT_EQ(chain->configured[0].sampleRate, c.chainRate);
            // The fake names its output unit after the input, which no registry unit matches.
            EXPECT_EQ(chain->configured[0].unit, c.resampled ? "out:m/s^2" : "g");
        }
        if (c.resampled) {
            EXPECT_EQ(log.resamplerCreate.inputRate, 48000.0);
            EXPECT_EQ(log.resamplerCreate.outputRate, double(c.chainRate));
            // The resampler is created with the input's physical unit, not with the g the
            // preferences show.
            EXPECT_EQ(log.resamplerCreate.unit, "m/s^2");
        }
        live.stopAcquisition();
    }
}

// Device blocks of 4800 frames are gathered until a resampler block of 6000 is full. What is over
// waits for the next one: after 9600 frames one block has gone through and 3600 frames are left.
TEST_F(LiveAnalysisTest, AResampledInputPushesOnlyWholeResamplerBlocks)
{
    getAnalysisSettings().freq = 6000;
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    ASSERT_EQ(log.resamplerCreate.blockLength, 6000); // 1/8 s of 48 kHz; the fake gives back half
    deliver(3); // 4800 frames: no whole block yet
    EXPECT_TRUE(chainLogs[0]->pushes.empty());
    // The recorder is written to for every processed device block, even when the resampler has
    // nothing to give yet. The lists are then empty, but the rate is already the chains' 6000.
    ASSERT_EQ(recorder->writes.size(), 1u);
    EXPECT_TRUE(recorder->writes[0].processed[0].empty());
    EXPECT_EQ(recorder->writes[0].rate, 6000);

    deliver(1); // 9600 frames: one block
    ASSERT_EQ(chainLogs[0]->pushes.size(), 1u);
    // Half of 6000, because the fake library gives back half as many samples as it gets.
    EXPECT_EQ(chainLogs[0]->pushes[0].count, 3000);
    ASSERT_EQ(log.resampleInputs.size(), 2u); // one per input
    // The resampler got the decoded values in m/s^2 (12345 counts per 1.0).
    EXPECT_NEAR(peakOf(log.resampleInputs[0]), 9.81, 2e-3);
    // The second write belongs to the device block that filled the resampler block, so it carries
    // the same samples as the push.
    EXPECT_EQ(recorder->writes[1].processed[0], chainLogs[0]->pushes[0].samples);
}

// A recorder that begins to take the lists mid-run gets the whole of the next block's, straight from the decoder
// and from a resampler alike, and the blocks before it still reach it, without lists.
TEST_F(LiveAnalysisTest, ARecorderThatBeginsToTakeListsGetsTheNextBlocksWhole)
{
    // 48000 is the device's own rate, so the decoder feeds the chains directly; 6000 goes through
    // the resamplers.
    for (const int rate : {48000, 6000}) {
        SCOPED_TRACE(rate);
        getAnalysisSettings().freq = rate;
        // The recorder is shared by both rounds, unlike the chain logs, which are made anew with
        // the analysis.
        recorder->writes.clear();
        recorder->taking = false;
        LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
        ASSERT_TRUE(live.startAcquisition());
        deliver(3);
        ASSERT_EQ(recorder->writes.size(), 1u);
        // Empty for two different reasons: at 48000 the samples were there but the recorder did
        // not take them, at 6000 no resampler block was full.
        EXPECT_TRUE(recorder->writes[0].processed[0].empty());
        EXPECT_TRUE(recorder->writes[0].processed[1].empty());

        recorder->taking = true;
        deliver(1); // at 6000 Hz the resampler's first whole block
        ASSERT_EQ(recorder->writes.size(), 2u);
        for (std::size_t j = 0; j < 2; ++j) {
            ASSERT_FALSE(chainLogs[j]->pushes.empty());
            // The newest push is the second one at 48000 and the first at 6000. That resampler
            // block began with 4800 frames that came in while the recorder took no lists, and it
            // must still arrive whole.
            EXPECT_EQ(recorder->writes[1].processed[j], chainLogs[j]->pushes.back().samples) << j;
        }
        live.stopAcquisition();
    }
}

// The shared settings ask for another rate, an integration and 1024 lines. The acoustic analysis
// overrides all three in its own copy, so no resampler is created.
TEST_F(LiveAnalysisTest, TheAcousticPageRunsAtTheDeviceRateWhateverTheSettings)
{
    AnalysisSettings& shared = getAnalysisSettings();
    shared.freq = 6000;
    shared.calcu = CalculusType::integral;
    shared.lines = 1024;
    auto& live = make<AcousticLiveAnalysis>(sensorOf("acc", DeviceType::Sensor), ChainKind::Acoustic);
    ASSERT_TRUE(live.startAcquisition());
    EXPECT_EQ(log.calls["CreateResamplerContext"], 0);
    EXPECT_EQ(live.settings.freq, 48000);
    EXPECT_EQ(live.settings.calcu, CalculusType::none);
    EXPECT_EQ(live.settings.lines, 32768);
    EXPECT_EQ(chainLogs[0]->configured.at(0).sampleRate, 48000);
    EXPECT_EQ(shared.freq, 6000) << "the shared settings are not touched";
}

// The second start takes over the changed settings and has the recorder choose its conditions
// again, but does not configure the chains a second time.
TEST_F(LiveAnalysisTest, AStartWhileRunningRefreshesTheSettingsButDoesNotRestart)
{
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    getAnalysisSettings().calLen = 2.0;
    EXPECT_TRUE(live.startAcquisition());
    EXPECT_EQ(live.settings.calLen, 2.0);
    EXPECT_EQ(recorder->conditionsSelected, 2);
    EXPECT_EQ(chainLogs[0]->configured.size(), 1u);
    // The blocks keep flowing without two more being dropped.
    deliver(3);
    EXPECT_EQ(chainLogs[0]->pushes.size(), 1u);
}

TEST_F(LiveAnalysisTest, AMissingNativeLibraryLeavesTheAnalysisStopped)
{
    // Asking for 6000 makes the start need a resampler, and with it the library whose file name is
    // set to a missing one below.
    getAnalysisSettings().freq = 6000;
    setNativeLibraryFileNameForTesting("libno_such_quorvix.so");
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    EXPECT_THROW(live.startAcquisition(), NativeLibraryError);
    EXPECT_FALSE(live.running);
    // The library has to fail before the device is started, or the device would go on sampling for
    // an analysis that does not run.
    EXPECT_FALSE(plugin->sampling());
}

// Destroys a running analysis that was not stopped, with one block still queued. Both that block
// and the ones sent afterwards must find that their receiver is gone.
TEST_F(LiveAnalysisTest, BlocksLeftWithThePluginAfterTheAnalysisIsGoneAreIgnored)
{
    LiveAnalysis& live = make(sensorOf("acc", DeviceType::Sensor));
    ASSERT_TRUE(live.startAcquisition());
    deliver(2);
    plugin->produceBlocks(1); // queued, not processed
    analysis.reset();
    // Runs the processing that was scheduled before the analysis was destroyed; work that still
    // reached for it would use freed memory.
    scheduler.runDue();
    deliver(2);
    // There is nothing left to compare: getting this far without a crash is the result.
    SUCCEED();
}

} // namespace
} // namespace sonvarex
