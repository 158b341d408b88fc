/*
 * Drives a SimulatedDevicePlugin the way the system does: it loads device sets from JSON, calls
 * the protocol's methods, and gathers the sample blocks and plug events that come back. Time comes
 * from a ManualScheduler, so paced blocks arrive only when a test advances it, while produceBlocks
 * delivers blocks at once. Samples are turned back into physical values by decode and compared
 * with the sine that the device's entry describes. A second fixture adds a device file on disk and
 * checks that edits to it become plug and unplug events.
 */
#include "simulated/SimulatedDevicePlugin.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <numbers>
#include <sstream>

#include "engine/ManualScheduler.h"
#include "simulated/SimulatedDeviceSet.h"
#include "support/ConsoleCapture.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using std::chrono::milliseconds;
constexpr double pi = std::numbers::pi;

// 12345 and 23456 counts per 1.0 m/s^2.
const std::string sensorEntry = R"({"id": "acc", "name": "Accelerometer", "manu": "M", "prod": "P", "sn": "S",
    "type": 2, "descriptors": ["ABC    11234561234523456230405"], "freqs": [48000, 44100], "formats": [0, 1, 2, 3],
    "inputs": [{"signal": [{"kind": "sine", "frequency": 159.2, "amplitude": 9.81}]},
               {"signal": [{"kind": "sine", "frequency": 80, "amplitude": 4.905, "phase": 45}]}]})";
// 100000 and 200000 counts per 50 mV.
const std::string conditionerEntry = R"({"id": "cond3", "name": "Conditioner", "manu": "M", "prod": "P", "sn": "S",
    "type": 2, "descriptors": ["COND   365432101000000200000230405"], "freqs": [48000, 44100], "formats": [1, 2],
    "inputs": [{"signal": [{"kind": "sine", "frequency": 100, "amplitude": 100}]},
               {"signal": [{"kind": "sine", "frequency": 1000, "amplitude": 500, "phase": 90}]}]})";
// 100000 counts per 1.0 V.
const std::string voltEntry = R"({"id": "cond2", "name": "Volts", "manu": "M", "prod": "P", "sn": "S",
    "type": 2, "descriptors": ["COND   265432101000000200000230405"], "freqs": [44100], "formats": [1],
    "inputs": [{"signal": [{"kind": "sine", "frequency": 50, "amplitude": 0.5}]}, {"signal": []}]})";
const std::string micEntry = R"({"id": "mic", "name": "Microphone", "manu": "M", "prod": "P", "sn": "S",
    "type": 0, "freqs": [48000, 44100], "formats": [0, 1, 2, 3],
    "inputs": [{"signal": [{"kind": "sine", "frequency": 1000, "amplitude": 0.5}]}]})";
const std::string loudEntry = R"({"id": "loud", "name": "Loud", "manu": "M", "prod": "P", "sn": "S",
    "type": 0, "freqs": [48000], "formats": [0, 1, 2, 3],
    "inputs": [{"signal": [{"kind": "sine", "frequency": 1000, "amplitude": 2.0}]}]})";

SimulatedDevice deviceFrom(const std::string& json)
{
    return readSimulatedDevice(Json::parse(json));
}

std::string setOf(std::initializer_list<std::string> entries)
{
    // The opening bracket as the last character shows that no entry has been added yet, so the
    // first one gets no comma before it. No entries at all give an empty list, which is still
    // valid JSON.
    std::string text = R"({"devices": [)";
    for (const auto& e : entries)
        text += (text.back() == '[' ? "" : ",") + e;
    return text + "]}";
}

// The system's decoding: a b-bit sample s reads s x 2^(24-b) counts (32 bits: s / 256 toward zero), then
// count counts stand for value, and sensors and conditioners divide by the rate's gain.
double decode(std::int32_t s, SampleFormat format, std::int64_t count, double value, double gain)
{
    std::int64_t c = s;
    switch (format) {
    case SampleFormat::PCM8: c = std::int64_t(s) * 65536; break;
    case SampleFormat::PCM16: c = std::int64_t(s) * 256; break;
    case SampleFormat::PCM24: break;
    // Integer division cuts toward zero, which a right shift would not do for negative samples:
    // -300 / 256 is -1, while -300 shifted by 8 bits is -2.
    case SampleFormat::PCM32: c = s / 256; break;
    }
    // A 16-bit sample of 48 on the first sensor input is 48 x 256 = 12288 counts, and 12288 /
    // 12345 x 1.0 gives 0.995 m/s^2 at a gain of 1.
    return static_cast<double>(c) / static_cast<double>(count) * value / gain;
}

using testing::ConsoleCapture;

class SimulatedDevicePluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin.setMessageHandler([this](const ChannelValue& message) {
            // The block is stored before onBlock runs, so a callback that looks at blocks.size()
            // counts the current block as well.
            blocks.push_back(message);
            // Most tests leave onBlock empty, and calling an empty std::function throws.
            if (onBlock)
                onBlock();
            return ChannelValue(0);
        });
        plugin.setMethodCallHandler([this](const std::string& method, const ChannelValue& argument) {
            // Method and argument become one text, such as "devicePlugin Microphone", so that a
            // test can compare the events and their order as one list.
            events.push_back(method + " " + argument.asText());
            return ChannelValue(0);
        });
    }

    ChannelValue start(const std::string& id, int format, int rate, int chs)
    {
        return plugin.invokeMethod("startSample", ChannelValue::Map{{"format", format}, {"frequency", rate},
                                                                    {"chs", chs}, {"id", id}});
    }

    const std::vector<std::int32_t>& data(std::size_t block) const
    {
        // The reference points into a stored block, so it must not be used after blocks is
        // cleared. at() throws when the block did not arrive, instead of reading past the end.
        return blocks.at(block).find("data")->asInt32List();
    }

    // Has to stand before plugin: members are built in the order of their declaration, and plugin
    // is built with the scheduler. It is also destroyed after plugin.
    ManualScheduler scheduler;
    SimulatedDevicePlugin plugin{scheduler};
    std::vector<ChannelValue> blocks;
    std::vector<std::string> events;
    std::function<void()> onBlock;
};

TEST_F(SimulatedDevicePluginTest, AnswersEveryMethodOfTheProtocol)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({sensorEntry, micEntry}), "test"));
    const auto version = plugin.invokeMethod("getPlatformVersion");
    ASSERT_TRUE(version.isText());
    EXPECT_FALSE(version.asText().empty());

    const auto listed = plugin.invokeMethod("getQuorvixDevice");
    ASSERT_TRUE(listed.isList());
    ASSERT_EQ(listed.asList().size(), 2u);
    EXPECT_EQ(Json::parse(listed.asList()[0].asText())["id"], "acc");
    EXPECT_EQ(Json::parse(listed.asList()[1].asText())["id"], "mic");

    const auto all = plugin.invokeMethod("getAllAudioInputAndUsbDevices");
    ASSERT_TRUE(all.isText());
    // The answer is free text, so only parts of it are looked for. The 12345 counts come from the
    // first sensor input's descriptor, not from a field of their own.
    for (const char* part : {"Accelerometer", "acc", "Microphone", "12345 counts per 1 m/s^2", "48000, 44100"})
        EXPECT_NE(all.asText().find(part), std::string::npos) << part << " in " << all.asText();

    EXPECT_TRUE(plugin.invokeMethod("stopSample").isNull());
    // Written out instead of using EXPECT_THROW because the error's text is checked too.
    // ADD_FAILURE is reached only when the call returns normally.
    try {
        plugin.invokeMethod("getBatteryLevel");
        ADD_FAILURE() << "an unknown method was answered";
    } catch (const ChannelError& e) {
        EXPECT_STREQ(e.what(), "not implemented");
    }
}

TEST_F(SimulatedDevicePluginTest, StartSampleRefusesWhatTheDeviceDoesNotOffer)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({conditionerEntry}), "test"));
    struct Case {
        const char* what;
        ChannelValue arguments;
    };
    // Except for the last two, each row is a request that cond3 would accept, spoiled in one
    // respect, so a refusal can only come from that one.
    const std::vector<Case> cases = {
        {"format not offered", ChannelValue::Map{{"format", 3}, {"frequency", 48000}, {"chs", 2}, {"id", "cond3"}}},
        {"format outside the formats", ChannelValue::Map{{"format", 7}, {"frequency", 48000}, {"chs", 2}, {"id", "cond3"}}},
        {"rate not offered", ChannelValue::Map{{"format", 1}, {"frequency", 96000}, {"chs", 2}, {"id", "cond3"}}},
        {"fewer channels", ChannelValue::Map{{"format", 1}, {"frequency", 48000}, {"chs", 1}, {"id", "cond3"}}},
        {"more channels", ChannelValue::Map{{"format", 1}, {"frequency", 48000}, {"chs", 3}, {"id", "cond3"}}},
        {"unknown id", ChannelValue::Map{{"format", 1}, {"frequency", 48000}, {"chs", 2}, {"id", "other"}}},
        {"a key missing", ChannelValue::Map{{"format", 1}, {"frequency", 48000}, {"id", "cond3"}}},
        {"a rate as text", ChannelValue::Map{{"format", 1}, {"frequency", "48000"}, {"chs", 2}, {"id", "cond3"}}},
        {"no map", ChannelValue("cond3")},
        {"no arguments", ChannelValue()},
    };
    for (const auto& c : cases) {
        // A refusal is the answer false and not a ChannelError, even for arguments of the wrong
        // type or none at all.
        EXPECT_EQ(plugin.invokeMethod("startSample", c.arguments), ChannelValue(false)) << c.what;
        EXPECT_FALSE(plugin.sampling()) << c.what;
    }
    // Ten block lengths pass, so a refused start that had set the pace going anyway would show up
    // as blocks.
    scheduler.advance(milliseconds(1000));
    EXPECT_TRUE(blocks.empty());
    // Also shows that the refusals before it left the plugin able to start.
    EXPECT_EQ(start("cond3", 2, 44100, 2), ChannelValue(true));
    EXPECT_EQ(plugin.samplingDeviceId(), "cond3");
}

TEST_F(SimulatedDevicePluginTest, BlocksOfATenthOfASecondArriveAtTheSchedulersPaceUntilStopped)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({sensorEntry}), "test"));
    ASSERT_EQ(start("acc", 1, 48000, 2), ChannelValue(true));
    // One millisecond short of the first block: a block arrives once its time has passed, not at
    // the start.
    scheduler.advance(milliseconds(99));
    EXPECT_TRUE(blocks.empty());
    scheduler.advance(milliseconds(1));
    ASSERT_EQ(blocks.size(), 1u);
    const auto& block = blocks[0];
    ASSERT_TRUE(block.isMap());
    EXPECT_EQ(block.asMap().size(), 3u);
    EXPECT_EQ(*block.find("chs"), ChannelValue(2));
    EXPECT_EQ(*block.find("countPerCh"), ChannelValue(4800));
    // Both channels share one list, 4800 frames x 2 channels, while countPerCh counts the frames
    // alone.
    EXPECT_EQ(data(0).size(), 9600u);

    scheduler.advance(milliseconds(900));
    EXPECT_EQ(blocks.size(), 10u);
    plugin.invokeMethod("stopSample");
    EXPECT_FALSE(plugin.sampling());
    scheduler.advance(milliseconds(1000));
    EXPECT_EQ(blocks.size(), 10u);
    // The return value is the number of blocks really sent, so without a running start it is 0
    // whatever was asked for.
    EXPECT_EQ(plugin.produceBlocks(5), 0);
}

TEST_F(SimulatedDevicePluginTest, ShortBlocksCarryTheirFractionsSoEverySecondHoldsTheRate)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({micEntry}), "test"));
    plugin.setBlockDuration(milliseconds(25));
    ASSERT_EQ(start("mic", 2, 44100, 1), ChannelValue(true));
    scheduler.advance(milliseconds(1000));
    // 25 ms at 44100 Hz are 1102.5 frames, so twenty blocks of 1102 and twenty of 1103 are needed
    // to make 44100. Cutting the half off each block would give 40 x 1102 = 44080, 20 frames short
    // in each second.
    ASSERT_EQ(blocks.size(), 40u);
    std::int64_t frames = 0;
    for (const auto& b : blocks) {
        const auto n = b.find("countPerCh")->asInt();
        EXPECT_TRUE(n == 1102 || n == 1103) << n;
        EXPECT_EQ(static_cast<std::int64_t>(b.find("data")->asInt32List().size()), n);
        frames += n;
    }
    EXPECT_EQ(frames, 44100);
}

TEST_F(SimulatedDevicePluginTest, BlocksFollowTheClockWhenTicksAreLostAndCatchUpOnlySoFar)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({micEntry}), "test"));
    // Any start other than 0 will do: the plugin has to count from the moment of the start, or the
    // first tick would find five seconds already due.
    milliseconds now{5000};
    plugin.setClock([&now] { return now; });
    ASSERT_EQ(start("mic", 2, 44100, 1), ChannelValue(true));
    const auto frames = [this] {
        std::int64_t n = 0;
        for (const auto& b : blocks)
            n += b.find("countPerCh")->asInt();
        return n;
    };
    // A busy system lets one tick in four through: 10 s of time pass in 25 ticks.
    for (int tick = 0; tick < 25; ++tick) {
        // The clock moves 400 ms while the scheduler moves only 100 ms and so fires one tick. Each
        // tick then finds four blocks due, 25 x 4 = 100 in all.
        now += milliseconds(400);
        scheduler.advance(milliseconds(100));
    }
    EXPECT_EQ(blocks.size(), 100u);
    EXPECT_EQ(frames(), 10 * 44100) << "10 s of time hold 10 s of signal";

    // A process suspended for a minute gets at most the catch-up's worth at once, then the pace again.
    blocks.clear();
    now += milliseconds(60000);
    scheduler.advance(milliseconds(100));
    // A minute holds 600 blocks of 100 ms, and what goes beyond maxCatchUp is dropped, not kept
    // for later.
    EXPECT_EQ(blocks.size(), static_cast<std::size_t>(SimulatedDevicePlugin::maxCatchUp / milliseconds(100)));
    blocks.clear();
    // A single block here proves that the rest of the minute is not still owed.
    now += milliseconds(100);
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(blocks.size(), 1u);
    // A tick that comes early sends nothing extra, and the one after it catches up.
    blocks.clear();
    // 30 ms do not fill a block, but they are not lost either: 30 + 170 = 200 ms make the two
    // blocks expected after the second tick.
    now += milliseconds(30);
    scheduler.advance(milliseconds(100));
    now += milliseconds(170);
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(blocks.size(), 2u);
}

TEST_F(SimulatedDevicePluginTest, FastProductionContinuesTheSignalAndStopsWhenTheSystemStops)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({micEntry}), "test"));
    ASSERT_EQ(start("mic", 2, 48000, 1), ChannelValue(true));
    EXPECT_EQ(plugin.produceBlocks(3), 3);
    scheduler.advance(milliseconds(100));
    ASSERT_EQ(blocks.size(), 4u);
    // One continuous tone: block 4 (paced) follows block 3 (fast).
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t i = 0; i < 4800; i += 53) {
            // Time runs on over the blocks, so frame 0 of block 3 is frame 14400 of the tone. A
            // signal that began anew when the paced block followed the fast ones would miss the
            // tolerance of one 24-bit step.
            const double t = static_cast<double>(b * 4800 + i) / 48000;
            ASSERT_NEAR(decode(data(b)[i], SampleFormat::PCM24, 8388607, 1.0, 1.0), 0.5 * std::sin(2 * pi * 1000 * t),
                        1.0 / 8388607)
                << "block " << b << " frame " << i;
        }

    blocks.clear();
    // Runs inside the message handler, so the stop arrives while produceBlocks is still in its
    // run. The block that caused the stop has already been delivered and counts, hence 2 of the
    // 10.
    onBlock = [this] {
        if (blocks.size() == 2)
            plugin.invokeMethod("stopSample");
    };
    EXPECT_EQ(plugin.produceBlocks(10), 2);
    EXPECT_EQ(blocks.size(), 2u);

    // A restart from inside the handler ends the run of blocks for the old start too.
    ASSERT_EQ(start("mic", 2, 48000, 1), ChannelValue(true));
    blocks.clear();
    // The new start differs in format and rate. Blocks still owed to the old start must not go out
    // under it, so the run ends at 2 although the plugin is sampling again.
    onBlock = [this] {
        if (blocks.size() == 2)
            start("mic", 1, 44100, 1);
    };
    EXPECT_EQ(plugin.produceBlocks(10), 2);
    EXPECT_TRUE(plugin.sampling());
}

TEST_F(SimulatedDevicePluginTest, DecodingTheWayTheSystemWillGivesBackThePhysicalSignal)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({sensorEntry, conditionerEntry, voltEntry, micEntry}), "test"));
    struct Case {
        const char* id;
        int chs;
        std::size_t input;
        SampleFormat format;
        int rate;
        std::int64_t count;
        double value;
        double gain; // the text's table; 1 for a microphone
        double amplitude, frequency, phaseDegrees;
    };
    // Devices with descriptors read too high by 1.00329051 at 44100 Hz and by nothing at 48000 Hz,
    // so the plugin has to put that factor into the samples. The first row's crest is 9.81 x 12345
    // x 1.00329051, about 121503 counts, and decode divides the factor out again.
    const std::vector<Case> cases = {
        {"acc", 2, 0, SampleFormat::PCM24, 44100, 12345, 1.0, 1.00329051, 9.81, 159.2, 0},
        {"acc", 2, 1, SampleFormat::PCM16, 48000, 23456, 1.0, 1.0, 4.905, 80, 45},
        {"acc", 2, 0, SampleFormat::PCM32, 44100, 12345, 1.0, 1.00329051, 9.81, 159.2, 0},
        {"cond3", 2, 0, SampleFormat::PCM24, 48000, 100000, 50.0, 1.0, 100, 100, 0},
        {"cond3", 2, 1, SampleFormat::PCM16, 44100, 200000, 50.0, 1.00329051, 500, 1000, 90},
        {"cond2", 2, 0, SampleFormat::PCM16, 44100, 100000, 1.0, 1.00329051, 0.5, 50, 0},
        {"mic", 1, 0, SampleFormat::PCM24, 44100, 8388607, 1.0, 1.0, 0.5, 1000, 0},
        {"mic", 1, 0, SampleFormat::PCM8, 48000, 8388607, 1.0, 1.0, 0.5, 1000, 0},
    };
    for (const auto& c : cases) {
        blocks.clear();
        // Nothing is stopped between the cases: a start takes over from the one still running, and
        // its signal begins anew at time 0, from which truth below is counted.
        ASSERT_EQ(start(c.id, enumIndex(c.format), c.rate, c.chs), ChannelValue(true)) << c.id;
        ASSERT_EQ(plugin.produceBlocks(2), 2);
        // One raw step, or one count where 32-bit samples are cut to 24 bits.
        const double step = std::max(std::ldexp(1.0, 24 - sampleFormatBits(c.format)), 1.0) / c.count * c.value / c.gain;
        const auto frames = static_cast<std::size_t>(blocks[0].find("countPerCh")->asInt());
        double peak = 0.0;
        for (std::size_t b = 0; b < 2; ++b)
            for (std::size_t i = 0; i < frames; ++i) {
                const double t = static_cast<double>(b * frames + i) / c.rate;
                const double truth = c.amplitude * std::sin(2 * pi * c.frequency * t + c.phaseDegrees * pi / 180);
                // Channels are interleaved, so input 1 of 2 has its frame 3 at index 1 + 2 x 3 =
                // 7.
                const double read = decode(data(b)[c.input + c.chs * i], c.format, c.count, c.value, c.gain);
                ASSERT_NEAR(read, truth, step) << c.id << " input " << c.input << " frame " << i;
                peak = std::max(peak, std::abs(read));
            }
        // Makes sure that the run reached a crest, so the comparison covered the whole range of
        // the signal and not just its small values.
        EXPECT_NEAR(peak, c.amplitude, c.amplitude * 1e-3 + step) << c.id;
    }
    plugin.invokeMethod("stopSample");
}

TEST_F(SimulatedDevicePluginTest, ValuesBeyondFullScaleClipAtTheFormatsLimits)
{
    ASSERT_TRUE(plugin.loadDeviceText(setOf({loudEntry}), "test"));
    struct Case {
        SampleFormat format;
        std::int32_t low, high;
    };
    for (const Case c : {Case{SampleFormat::PCM8, -128, 127}, Case{SampleFormat::PCM16, -32768, 32767},
                         Case{SampleFormat::PCM24, -8388608, 8388607}, Case{SampleFormat::PCM32, INT32_MIN, INT32_MAX}}) {
        blocks.clear();
        ASSERT_EQ(start("loud", enumIndex(c.format), 48000, 1), ChannelValue(true));
        ASSERT_EQ(plugin.produceBlocks(1), 1);
        // A tone of twice full scale: every sample above full scale sits at the limit, none wraps round.
        for (std::size_t i = 0; i < data(0).size(); ++i) {
            const double truth = 2.0 * std::sin(2 * pi * 1000 * static_cast<double>(i) / 48000);
            // Values between 0.99 and 1.01 of full scale are not checked, since rounding may or
            // may not bring them to the limit there.
            if (truth > 1.01) {
                ASSERT_EQ(data(0)[i], c.high) << i;
            } else if (truth < -1.01) {
                ASSERT_EQ(data(0)[i], c.low) << i;
            } else if (std::abs(truth) < 0.99) {
                // One 8-bit step is 65536 / 8388607 = 0.0078 of full scale, so 0.01 covers the
                // coarsest format, and the finer ones with it.
                ASSERT_NEAR(decode(data(0)[i], c.format, 8388607, 1.0, 1.0), truth, 0.01) << i;
            }
        }
    }
}

TEST_F(SimulatedDevicePluginTest, PluggingByHandSendsThePlugEventsAndUnpluggingStopsTheBlocks)
{
    EXPECT_TRUE(plugin.addDevice(deviceFrom(micEntry)));
    // A refused device must not send an event either, which is why the list below holds two events
    // after three calls.
    EXPECT_FALSE(plugin.addDevice(deviceFrom(micEntry))) << "the id is connected already";
    EXPECT_TRUE(plugin.addDevice(deviceFrom(sensorEntry)));
    EXPECT_EQ(events, (std::vector<std::string>{"devicePlugin Microphone", "devicePlugin Accelerometer"}));
    EXPECT_EQ(plugin.invokeMethod("getQuorvixDevice").asList().size(), 2u);

    ASSERT_EQ(start("acc", 1, 48000, 2), ChannelValue(true));
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(blocks.size(), 1u);
    // No stopSample is sent: removing the sampled device has to end the blocks by itself. The
    // second removal returns false because the id is gone by then.
    EXPECT_TRUE(plugin.removeDevice("acc"));
    EXPECT_FALSE(plugin.removeDevice("acc"));
    EXPECT_EQ(events.back(), "deviceRemoved Accelerometer");
    EXPECT_FALSE(plugin.sampling());
    scheduler.advance(milliseconds(1000));
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(plugin.invokeMethod("getQuorvixDevice").asList().size(), 1u);

    // A system that fails the call does not fail the plugging.
    ConsoleCapture console;
    // Replaces the handler that fills events, so the list no longer grows from here on.
    plugin.setMethodCallHandler([](const std::string&, const ChannelValue&) -> ChannelValue {
        throw std::runtime_error("handler failed");
    });
    // The id is free again because the sensor was removed above. The device counts as added
    // although the handler threw, and the error's text goes to the console.
    EXPECT_TRUE(plugin.addDevice(deviceFrom(sensorEntry)));
    EXPECT_NE(console.text().find("handler failed"), std::string::npos);
}

class SimulatedDevicePluginFileTest : public SimulatedDevicePluginTest {
protected:
    // Writes the file and moves its modification time on, as a later edit would.
    void rewrite(const std::string& text)
    {
        {
            // The inner block closes the stream before the time is set. Data still buffered would
            // otherwise be written afterwards and give the file a new modification time.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
        }
        stamp += std::chrono::seconds(10);
        std::filesystem::last_write_time(file, stamp);
    }

    // Stands before file, whose initialiser already needs the folder.
    testing::TempDataFolder folder;
    std::filesystem::path file = folder.documents() / "devices.json";
    // Runs ahead of the real clock, to 10 s from now after the first rewrite, 20 s after the
    // second. Rewrites within the same instant therefore still get different times, however coarse
    // the file system's clock is.
    std::filesystem::file_time_type stamp = std::filesystem::file_time_type::clock::now();
};

TEST_F(SimulatedDevicePluginFileTest, ChangesOnDiskPlugAndUnplugWhatChanged)
{
    rewrite(setOf({micEntry}));
    // The first reading happens within this call: the plug event is expected before the scheduler
    // has moved at all.
    ASSERT_TRUE(plugin.watchDeviceFile(file));
    EXPECT_EQ(events, (std::vector<std::string>{"devicePlugin Microphone"}));
    events.clear();
    ASSERT_EQ(start("mic", 1, 48000, 1), ChannelValue(true));

    rewrite(setOf({micEntry, sensorEntry}));
    scheduler.advance(milliseconds(1000));
    EXPECT_EQ(events, (std::vector<std::string>{"devicePlugin Accelerometer"}));
    EXPECT_TRUE(plugin.sampling()) << "the sampled device did not change";
    scheduler.advance(milliseconds(3000));
    EXPECT_EQ(events.size(), 1u) << "an unchanged file sends nothing";

    events.clear();
    auto changedMic = micEntry;
    // Replaces the first "0.5" in the text, which is the tone's amplitude. The id stays the same,
    // so only a comparison of the content can notice the change; without a match, replace would
    // throw.
    changedMic.replace(changedMic.find("0.5"), 3, "0.25");
    rewrite(setOf({changedMic, sensorEntry}));
    scheduler.advance(milliseconds(1000));
    // A device whose entry changed is unplugged and plugged again, in this order, while the
    // unchanged sensor gets no event.
    EXPECT_EQ(events, (std::vector<std::string>{"deviceRemoved Microphone", "devicePlugin Microphone"}));
    EXPECT_FALSE(plugin.sampling()) << "the sampled device was unplugged";

    events.clear();
    {
        ConsoleCapture console;
        // Cut off in the middle, as when a file is read while it is being written. It counts as a
        // set without devices, so both are unplugged.
        rewrite("{\"devices\": [");
        scheduler.advance(milliseconds(1000));
        EXPECT_NE(console.text().find(file.string()), std::string::npos) << console.text();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"deviceRemoved Microphone", "deviceRemoved Accelerometer"}));
    EXPECT_TRUE(plugin.devices().empty());

    events.clear();
    // The file is still watched after the failed reading, so the next good content takes effect
    // without a new watchDeviceFile.
    rewrite(setOf({sensorEntry}));
    scheduler.advance(milliseconds(1000));
    EXPECT_EQ(events, (std::vector<std::string>{"devicePlugin Accelerometer"}));

    events.clear();
    {
        // Only keeps the text out of the test's own output; nothing checks it here.
        ConsoleCapture console;
        std::filesystem::remove(file);
        scheduler.advance(milliseconds(1000));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"deviceRemoved Accelerometer"}));
}

TEST_F(SimulatedDevicePluginFileTest, AFileThatDoesNotReadGivesNoDevicesAndSaysWhy)
{
    // Valid JSON with the keys the other entries have, so the refusal can only come from the value
    // of its type. The message has to name that key as well as the file.
    rewrite(setOf({R"({"id": "x", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 9, "freqs": [48000]})"}));
    ConsoleCapture console;
    EXPECT_FALSE(plugin.watchDeviceFile(file));
    EXPECT_TRUE(plugin.devices().empty());
    EXPECT_NE(console.text().find("\"type\""), std::string::npos) << console.text();
    EXPECT_NE(console.text().find(file.string()), std::string::npos) << console.text();
}

TEST_F(SimulatedDevicePluginTest, TheShippedAccelerometerReadsOneGAtItsTone)
{
    ASSERT_TRUE(plugin.loadDeviceText(defaultDeviceSetText(), "default"));
    // Relies on the order of the default set, with the accelerometer first and the microphone
    // third.
    const auto accelerometer = plugin.devices().at(0);
    const auto identity = accelerometer.descriptors.at(0);
    // Characters 14 to 18 of the descriptor hold the first input's counts per m/s^2. In the sensor
    // entry's "ABC    11234561234523456230405" they are 12345.
    const std::int64_t count = std::stoll(identity.substr(14, 5));
    for (const auto& [format, rate, gain] : {std::tuple{SampleFormat::PCM16, 48000, 1.0},
                                             std::tuple{SampleFormat::PCM24, 44100, 1.00329051}}) {
        blocks.clear();
        ASSERT_EQ(start(accelerometer.id, enumIndex(format), rate, 2), ChannelValue(true));
        plugin.produceBlocks(10);
        double peak = 0.0;
        // Steps over the second channel, so that only the first input, to which count belongs,
        // enters the peak.
        for (std::size_t b = 0; b < blocks.size(); ++b)
            for (std::size_t i = 0; i < data(b).size(); i += 2)
                peak = std::max(peak, std::abs(decode(data(b)[i], format, count, 1.0, gain)));
        EXPECT_NEAR(peak, 9.81, 9.81 * 0.001) << rate;
    }
    plugin.invokeMethod("stopSample");

    // The microphone's 94 dB tone: 1.0024 Pa rms, with full scale 1.0 standing for 2 Pa.
    const auto microphone = plugin.devices().at(2);
    blocks.clear();
    ASSERT_EQ(start(microphone.id, 2, 48000, 1), ChannelValue(true));
    plugin.produceBlocks(10);
    double squares = 0.0;
    std::size_t n = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (const auto s : data(b)) {
            const double v = decode(s, SampleFormat::PCM24, 8388607, 1.0, 1.0);
            squares += v * v;
            ++n;
        }
    // 94 dB above 2e-5 Pa is 2e-5 x 10^4.7 = 1.0024 Pa, so the samples' rms has to be 0.5012 of
    // full scale, a sine of amplitude 0.709, before the factor of 2 Pa.
    EXPECT_NEAR(std::sqrt(squares / static_cast<double>(n)) * 2.0, 2e-5 * std::pow(10.0, 94.0 / 20), 1e-3);
}

} // namespace
} // namespace sonvarex
