// Capture through the channels: config-defined PCMs (a raw file over a null PCM, no sound card) for the
// ALSA path, a scripted stream for overruns and a device that goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "alsa/AlsaDevicePlugin.h"
#include "platform/alsa/AlsaTestSupport.h"

namespace sonvarex {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleCapture;
using testing::eventually;
using testing::ScriptedPcm;

// Builds the argument map that startSample reads. The format travels as the index of a
// SampleFormat value, so the tests below can also pass an index such as 7 that no format has.
// Numbers are widened to 64 bits, the integer type in which block fields are compared too.
ChannelValue startArguments(int format, int rate, int chs, const std::string& id)
{
    return ChannelValue(ChannelValue::Map{
        {"format", std::int64_t{format}}, {"frequency", std::int64_t{rate}}, {"chs", std::int64_t{chs}}, {"id", id}});
}

// What the system's handlers got.
struct SystemSide {
    std::vector<ChannelValue> blocks;
    std::vector<std::pair<std::string, std::string>> calls;
};

class AlsaCaptureTest : public ::testing::Test {
protected:
    // Both handlers hold the fixture's this and append to system, so a plugin must not call them
    // once the fixture is gone. The recorded results build up over a whole test unless the test
    // resets system itself.
    void install(AlsaDevicePlugin& plugin)
    {
        plugin.setMessageHandler([this](const ChannelValue& message) {
            system.blocks.push_back(message);
            return ChannelValue(0);
        });
        plugin.setMethodCallHandler([this](const std::string& method, const ChannelValue& arguments) {
            // A call whose argument is not text is recorded with an empty string, which keeps the
            // list comparable as plain pairs.
            system.calls.emplace_back(method, arguments.isText() ? arguments.asText() : "");
            return ChannelValue(0);
        });
    }

    // Hands over until the system has n blocks (or a few seconds pass).
    bool deliverUntil(AlsaDevicePlugin& plugin, std::size_t n)
    {
        // Blocks reach the handler inside deliverCaptured, so the test has to keep calling it
        // while it waits. One call can hand over several blocks, hence at least n rather than
        // exactly n.
        return eventually([&] {
            plugin.deliverCaptured();
            return system.blocks.size() >= n;
        });
    }

    testing::ScratchFolder scratch;
    SystemSide system;
};

// Raw files of each format with known values: the blocks carry the same integers.
TEST_F(AlsaCaptureTest, AFilePcmDeliversItsSamplesInOrderInBlocksOfATenthOfASecondInEveryFormat)
{
    // The lowest and highest integer the format can hold; for PCM24 that is -2^23 and 2^23 - 1.
    struct Case {
        SampleFormat format;
        std::int32_t low;
        std::int32_t high;
    };
    const Case cases[] = {
        {SampleFormat::PCM8, -128, 127},
        {SampleFormat::PCM16, -32768, 32767},
        {SampleFormat::PCM24, -8388608, 8388607},
        {SampleFormat::PCM32, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    };
    const int rate = 8000;
    const int chs = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.format));
        // The fixture outlives each pass of the loop. Without the reset, blocks 0 to 4 would still
        // be those of the previous format.
        system = {};
        // A ramp through zero on the left, the extremes and another ramp on the right.
        std::vector<std::int32_t> samples;
        // One second of sound: at 8000 Hz a block is 800 frames, and only the first five of the
        // ten blocks are checked.
        const int frames = rate; // ten blocks
        for (int f = 0; f < frames; ++f) {
            // Runs from -100 at frame 0 through 0 at frame 100 to 99 at frame 199, then starts
            // over. Both ramps stay within -128 to 127, so the same integers fit every format,
            // PCM8 included.
            samples.push_back(f % 200 - 100);
            samples.push_back(f == 0 ? c.low : f == 1 ? c.high : (f % 100) - 50);
        }
        const auto file = scratch.path / ("in-" + std::string(enumName(c.format)) + ".raw");
        testing::writeFile(file, testing::rawSamples(samples, bytesPerSample(c.format)));

        AlsaPluginOptions options;
        // A folder the test does not create, so that the sound cards of the machine running the
        // test stay out of the listing and exactly one device is expected.
        options.sysfsRoot = scratch.path / "no-sysfs";
        options.config = testing::configWith({{"tone", file}});
        options.extraPcms = {{"tone", "Test tone", chs, true}};
        options.watchUdev = false;
        AlsaDevicePlugin plugin(std::move(options));
        install(plugin);

        const ChannelValue listed = plugin.invokeMethod("getQuorvixDevice");
        ASSERT_EQ(listed.asList().size(), 1u);
        // The id of an extra PCM is its name with "pcm-" in front, here "pcm-tone" for "tone".
        ASSERT_EQ(plugin.invokeMethod("startSample", startArguments(enumIndex(c.format), rate, chs, "pcm-tone")),
                  ChannelValue(true));
        ASSERT_TRUE(deliverUntil(plugin, 5));
        plugin.invokeMethod("stopSample");
        EXPECT_FALSE(plugin.sampling());

        std::vector<std::int32_t> got;
        for (std::size_t b = 0; b < 5; ++b) {
            const ChannelValue& block = system.blocks[b];
            EXPECT_EQ(*block.find("chs"), ChannelValue(std::int64_t{chs}));
            EXPECT_EQ(*block.find("countPerCh"), ChannelValue(std::int64_t{rate / 10}));
            // Whatever the format, the data arrives as 32-bit integers without scaling: -128 from
            // a PCM8 file is still -128 here.
            const auto& data = block.find("data")->asInt32List();
            got.insert(got.end(), data.begin(), data.end());
        }
        // Five blocks of 800 frames and 2 channels make 8000 values, half of the 16000 in samples.
        // The size is asserted first so that the comparison below stays inside samples.
        ASSERT_EQ(got.size(), static_cast<std::size_t>(5 * rate / 10 * chs));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), samples.begin()));
    }
}

TEST_F(AlsaCaptureTest, ANullPcmOpensAndClosesAndStoppingTwiceOrWithoutAStartSucceeds)
{
    AlsaPluginOptions options;
    options.sysfsRoot = scratch.path / "no-sysfs";
    options.config = testing::configWith({});
    options.extraPcms = {{"null", "Nothing", 4, false}};
    options.watchUdev = false;
    AlsaDevicePlugin plugin(std::move(options));
    install(plugin);
    const std::string version = plugin.invokeMethod("getPlatformVersion").asText();
    EXPECT_NE(version.find("Linux"), std::string::npos) << version;
    EXPECT_NE(version.find("ALSA library " + alsaLibraryVersion()), std::string::npos) << version;
    // A method name the plugin does not know throws, whereas a start that cannot be made returns
    // false.
    EXPECT_THROW(plugin.invokeMethod("startRecording"), ChannelError);
    EXPECT_TRUE(plugin.invokeMethod("stopSample").isNull());
    for (const SampleFormat format :
         {SampleFormat::PCM8, SampleFormat::PCM16, SampleFormat::PCM24, SampleFormat::PCM32}) {
        EXPECT_EQ(plugin.invokeMethod("startSample", startArguments(enumIndex(format), 48000, 4, "pcm-null")),
                  ChannelValue(true));
        EXPECT_TRUE(plugin.sampling());
        // A start while sampling replaces the stream.
        EXPECT_EQ(plugin.invokeMethod("startSample", startArguments(enumIndex(format), 44100, 4, "pcm-null")),
                  ChannelValue(true));
        EXPECT_TRUE(plugin.invokeMethod("stopSample").isNull());
        EXPECT_TRUE(plugin.invokeMethod("stopSample").isNull());
        EXPECT_FALSE(plugin.sampling());
    }
    // Nothing of a stopped stream reaches the system afterwards.
    const std::size_t before = system.blocks.size();
    plugin.deliverCaptured();
    EXPECT_EQ(system.blocks.size(), before);
}

TEST_F(AlsaCaptureTest, AStartThatCannotBeMadeFailsWithItsReasonOnTheConsole)
{
    // Made before the plugin so that its messages are caught from the start. The text builds up
    // over the cases below, so each case looks for a phrase of its own.
    ConsoleCapture console;
    AlsaPluginOptions options;
    options.sysfsRoot = scratch.path / "no-sysfs";
    // A PCM whose client side is mu-law only: no known format.
    options.config = testing::configWith({}, "pcm.mulaw_only { type mulaw slave { pcm \"null\" format S16_LE } }\n");
    options.extraPcms = {{"null", "Nothing", 2, false}, {"mulaw_only", "Mu-law", 2, false}};
    options.watchUdev = false;
    AlsaDevicePlugin plugin(std::move(options));

    // Listed: only the null PCM; the mu-law one refuses every known format.
    const AlsaListing listing = plugin.listDevices();
    ASSERT_EQ(listing.devices.size(), 1u);
    ASSERT_EQ(listing.leftOut.size(), 1u);
    EXPECT_NE(listing.leftOut[0].find("refuses every known format"), std::string::npos) << listing.leftOut[0];

    struct Case {
        const char* what;
        ChannelValue arguments;
        std::string said;
    };
    // The mu-law PCM was left out of the listing, yet its id is still found: the start fails on
    // the format and not with "no device".
    const Case cases[] = {
        {"an id that is not there (unplugged since the listing)", startArguments(1, 48000, 2, "usb-dead:beef-1-0"),
         "no device \"usb-dead:beef-1-0\""},
        {"a format index outside the known ones", startArguments(7, 48000, 2, "pcm-null"), "no sample format 7"},
        {"no channels", startArguments(1, 48000, 0, "pcm-null"), "0 channels"},
        {"no rate", startArguments(1, 0, 2, "pcm-null"), "no rate 0 Hz"},
        {"a map without an id", ChannelValue(ChannelValue::Map{{"format", 1}}), "without a format"},
        {"a PCM that refuses the format it is asked for", startArguments(1, 48000, 2, "pcm-mulaw_only"),
         "refuses the format PCM16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plugin.invokeMethod("startSample", c.arguments), ChannelValue(false));
        EXPECT_FALSE(plugin.sampling());
        EXPECT_NE(console.text().find(c.said), std::string::npos) << console.text();
    }
}

// The plugin over scripted streams: opened streams share their script with the test.
class ScriptedCaptureTest : public AlsaCaptureTest {
protected:
    // Makes a plugin over the scripted stream and replaces the one made before, so a reference
    // from an earlier call is no longer valid. The probe and open functions read busy, refusal and
    // script when they are called, which lets a test change these after the plugin exists.
    AlsaDevicePlugin& plugin(std::size_t maxQueued = 100)
    {
        AlsaPluginOptions options;
        options.sysfsRoot = scratch.path / "no-sysfs";
        options.extraPcms = {{"scripted", "Scripted", 2, false}};
        options.probe = [this](const std::string&) {
            if (busy)
                return PcmProbe{std::nullopt, "cannot open: Device or resource busy", true};
            return PcmProbe{PcmCapabilities{{48000}, {3}, 2}, "", false};
        };
        options.open = [this](const std::string&, SampleFormat, int, int channels, std::string& reason) {
            if (!refusal.empty()) {
                reason = refusal;
                // Names the same type as the return below, because the lambda deduces a single
                // return type from both.
                return std::unique_ptr<ScriptedPcm>();
            }
            ++opened;
            return std::make_unique<ScriptedPcm>(script, channels);
        };
        options.maxQueuedBlocks = maxQueued;
        options.watchUdev = false;
        made = std::make_unique<AlsaDevicePlugin>(std::move(options));
        install(*made);
        return *made;
    }
    // Adds steps at the end of the script, before a start or while a stream is running; the lock
    // is needed because the capture thread takes steps from the same list. A step holds the frames
    // to hand over, a negative error code and the frames lost with it.
    void play(std::initializer_list<ScriptedPcm::Step> steps)
    {
        const std::lock_guard lock(script->mutex);
        script->steps.insert(script->steps.end(), steps);
    }
    // Asks for the rate and channel count that the scripted probe reports.
    bool start(AlsaDevicePlugin& p)
    {
        return p.invokeMethod("startSample", startArguments(3, 48000, 2, "pcm-scripted")) == ChannelValue(true);
    }
    // An empty script means the stream has taken its last step, not that the blocks are queued
    // yet. Tests that need the blocks therefore also wait for a frame counter.
    bool scriptDone()
    {
        const std::lock_guard lock(script->mutex);
        return script->steps.empty();
    }
    // The frame numbers the blocks carried, in order.
    std::vector<std::int64_t> frameNumbers() const
    {
        std::vector<std::int64_t> numbers;
        for (const ChannelValue& block : system.blocks) {
            const auto& data = block.find("data")->asInt32List();
            // Takes the left sample of each stereo pair. Divided by 10 it gives the running frame
            // number, so 48000 stands for frame 4800.
            for (std::size_t i = 0; i < data.size(); i += 2)
                numbers.push_back(data[i] / 10);
        }
        return numbers;
    }

    // Read at each open, so a script put in its place applies to streams opened afterwards.
    std::shared_ptr<ScriptedPcm::Shared> script = std::make_shared<ScriptedPcm::Shared>();
    std::unique_ptr<AlsaDevicePlugin> made;
    int opened = 0;
    bool busy = false;
    std::string refusal; // the reason the stream does not open, when set
};

TEST_F(ScriptedCaptureTest, ARateTheDeviceNoLongerTakesAtTheStartFailsItWithTheReason)
{
    ConsoleCapture console;
    auto& p = plugin();
    ASSERT_EQ(p.listDevices().devices.at(0).caps.rates, (std::vector<int>{48000}));
    // Set after the listing, so the device is known with its 48000 Hz and the refusal comes from
    // opening the stream.
    refusal = "scripted refuses the rate 48000 Hz: Invalid argument";
    EXPECT_FALSE(start(p));
    EXPECT_FALSE(p.sampling());
    EXPECT_NE(console.text().find("startSample on Scripted (scripted): scripted refuses the rate 48000 Hz"),
              std::string::npos)
        << console.text();
}

TEST_F(ScriptedCaptureTest, TheDeviceBeingSampledStaysListedThoughItCannotBeProbedMeanwhile)
{
    auto& p = plugin();
    ASSERT_EQ(p.listDevices().devices.size(), 1u);
    ASSERT_TRUE(start(p));
    // From here a probe yields no capabilities, so the rates checked below must come from what was
    // learned earlier.
    busy = true;
    const AlsaListing listing = p.listDevices();
    ASSERT_EQ(listing.devices.size(), 1u);
    EXPECT_EQ(listing.devices[0].caps.rates, (std::vector<int>{48000}));
    p.invokeMethod("stopSample");
    // Held by another program: listed as last seen, and its start says why it fails.
    EXPECT_EQ(p.listDevices().devices.size(), 1u);
}

TEST_F(ScriptedCaptureTest, AnOverrunIsRecoveredItsLostFramesAreCountedOnTheConsoleAndTheStreamGoesOn)
{
    ConsoleCapture console;
    auto& p = plugin();
    // One and a half blocks, an overrun, then two blocks.
    play({{7200, 0, 0}, {0, -EPIPE, 12000}, {9600, 0, 0}});
    ASSERT_TRUE(start(p));
    ASSERT_TRUE(deliverUntil(p, 4));
    // The message about the loss may come after the fourth block, so delivery goes on until it has
    // been said.
    EXPECT_TRUE(eventually([&] {
        p.deliverCaptured();
        return console.count("frames lost") == 1;
    })) << console.text();
    EXPECT_EQ(script->recovered, (std::vector<int>{-EPIPE}));
    EXPECT_EQ(p.captureSession()->framesLost(), 12000);
    EXPECT_TRUE(p.sampling());
    EXPECT_NE(console.text().find("about 12000 frames lost"), std::string::npos) << console.text();
    // The half block before the break goes out whole; nothing is repeated or reordered.
    ASSERT_EQ(system.blocks.size(), 4u);
    EXPECT_EQ(*system.blocks[1].find("countPerCh"), ChannelValue(std::int64_t{2400}));
    const auto numbers = frameNumbers();
    ASSERT_EQ(numbers.size(), 16800u);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], static_cast<std::int64_t>(i));
    EXPECT_TRUE(p.invokeMethod("stopSample").isNull());
    EXPECT_NE(console.text().find("12000 frames lost in overruns"), std::string::npos) << console.text();
}

TEST_F(ScriptedCaptureTest, ADeviceThatGoesAwayEndsTheStreamAndIsReportedRemovedAndStoppingItSucceeds)
{
    ConsoleCapture console;
    auto& p = plugin();
    play({{4800, 0, 0}, {0, -ENODEV, 0}});
    ASSERT_TRUE(start(p));
    // The test keeps delivering while it waits for the end, so that the block captured before the
    // error and the removal both reach the system.
    EXPECT_TRUE(eventually([&] {
        p.deliverCaptured();
        return !p.sampling();
    }));
    EXPECT_EQ(system.blocks.size(), 1u);
    EXPECT_EQ(system.calls, (std::vector<std::pair<std::string, std::string>>{{"deviceRemoved", "Scripted"}}));
    EXPECT_NE(console.text().find("went away"), std::string::npos) << console.text();
    EXPECT_TRUE(p.invokeMethod("stopSample").isNull());
    // It can be started again once it is back.
    play({{4800, 0, 0}});
    ASSERT_TRUE(start(p));
    // Two blocks in all, since the one from before the removal is still in system.
    EXPECT_TRUE(deliverUntil(p, 2));
    EXPECT_EQ(opened, 2);
}

TEST_F(ScriptedCaptureTest, AnOverrunThatCannotBeRecoveredOrAFailureEndsTheStreamWithoutARemoval)
{
    struct Case {
        const char* what;
        ScriptedPcm::Step step;
        int recoverResult;
        std::string said;
    };
    // Only the first case depends on the recovery result. The other two leave it at 0, so they end
    // the stream because of the error itself.
    const Case cases[] = {
        {"a failed recovery", {0, -EPIPE, 100}, -EIO, "cannot recover"},
        {"an input/output error", {0, -EIO, 0}, 0, "failed"},
        {"a bad state", {0, -EBADFD, 0}, 0, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture console;
        system = {};
        // A fresh script for each case, set before the start because the stream takes its script
        // when it is opened.
        script = std::make_shared<ScriptedPcm::Shared>();
        script->recoverResult = c.recoverResult;
        auto& p = plugin();
        play({c.step});
        ASSERT_TRUE(start(p));
        EXPECT_TRUE(eventually([&] {
            p.deliverCaptured();
            return !p.sampling();
        }));
        // The deviceRemoved call belongs to a device that is gone; after these errors the system
        // is not told of a removal.
        EXPECT_TRUE(system.calls.empty());
        EXPECT_NE(console.text().find(c.said), std::string::npos) << console.text();
    }
}

TEST_F(ScriptedCaptureTest, AUserInterfaceThatFallsBehindNeverHoldsUpCaptureItsDroppedFramesAreSaid)
{
    ConsoleCapture console;
    auto& p = plugin(2);
    // Six blocks while nobody takes any: the first two wait, the rest are dropped.
    play({{6 * 4800, 0, 0}});
    ASSERT_TRUE(start(p));
    ASSERT_TRUE(eventually([&] { return scriptDone(); }));
    // Two of the six blocks fit in the queue, so 4 * 4800 = 19200 frames are dropped. Waiting for
    // the counter makes sure the sixth block has been dealt with before anything is taken out.
    ASSERT_TRUE(eventually([&] { return p.captureSession()->framesDropped() == 4 * 4800; }));
    p.deliverCaptured();
    EXPECT_EQ(system.blocks.size(), 2u);
    // Once blocks flow again the console says what was dropped.
    play({{4800, 0, 0}});
    ASSERT_TRUE(deliverUntil(p, 3));
    EXPECT_TRUE(eventually([&] {
        p.deliverCaptured();
        return console.count("19200 frames dropped") == 1;
    })) << console.text();
    const auto numbers = frameNumbers();
    // The two blocks that waited hold frames 0 to 9599, so index 9600 is the start of the third
    // delivered block. Its number is 28800 because the newest blocks were dropped and the oldest
    // kept.
    EXPECT_EQ(numbers.at(9600), 6 * 4800); // after the second block comes the first one captured since
}

TEST_F(ScriptedCaptureTest, TheSystemMayStopSamplingInsideABlockAndLaterBlocksOfThatStreamAreNotDelivered)
{
    auto& p = plugin();
    // Replaces the handler set by install and calls back into the plugin while deliverCaptured is
    // still running.
    p.setMessageHandler([&](const ChannelValue& message) {
        system.blocks.push_back(message);
        p.invokeMethod("stopSample");
        return ChannelValue(0);
    });
    play({{3 * 4800, 0, 0}});
    ASSERT_TRUE(start(p));
    ASSERT_TRUE(eventually([&] { return scriptDone(); }));
    // The counter reaches 14400 before the test has called deliverCaptured, so it counts frames
    // put in the queue. All three blocks are then waiting, and the stop inside the first must
    // discard the other two.
    ASSERT_TRUE(eventually([&] { return p.captureSession() && p.captureSession()->framesDelivered() == 3 * 4800; }));
    p.deliverCaptured();
    EXPECT_EQ(system.blocks.size(), 1u);
    EXPECT_FALSE(p.sampling());
}

TEST_F(ScriptedCaptureTest, AQuietDeviceDoesNotHoldUpAStopOrTheDestruction)
{
    auto& p = plugin();
    ASSERT_TRUE(start(p)); // nothing scripted: the stream only ever waits
    // Several waits show that the capture thread is already in its waiting loop, so the stop has
    // to end a stream that gets no data.
    ASSERT_TRUE(eventually([&] { return script->waits.load() > 3; }));
    p.invokeMethod("stopSample");
    EXPECT_FALSE(p.sampling());
    // Started again so that the destruction meets a running stream and not a stopped one.
    ASSERT_TRUE(start(p));
    made.reset(); // joins the capture thread
}

} // namespace
} // namespace sonvarex
