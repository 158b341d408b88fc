/*
 * Drives the static DevicePlugin calls against a fake platform and checks both directions of
 * traffic. Outgoing calls get a scripted answer or failure, and the tests check what the caller
 * sees: a value, a fallback or a ChannelError. Incoming traffic is pushed in through callSystem
 * for plug events and send for sample blocks, and the tests check what reaches the registered
 * callbacks. Sampling needs startSample first, and the first two maps after each start never reach
 * the callback. Handlers stay on the channels until stopSample or resetDevicePlugin takes them
 * off, so the tests also check when they disappear.
 */
#include "engine/device/DevicePlugin.h"

#include <gtest/gtest.h>

#include "engine/device/FakeDevicePlatform.h"

namespace sonvarex {
namespace {

using testing::deviceDescription;
using testing::RegisteredFakePlatform;

class DevicePluginTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each TEST_F, so each test gets its own instance and
    // must script the answers it relies on.
    RegisteredFakePlatform platform;

    // One device with `inputs` inputs and the id "dev".
    static DeviceInfo device(int inputs)
    {
        DeviceInfo d;
        d.id = "dev";
        // The inputs stay default-constructed because only their number matters here: startSample
        // sends it as "chs". The count must not be negative, since the cast would turn it into a
        // huge size.
        d.inputs.resize(static_cast<std::size_t>(inputs));
        return d;
    }

    // Starts sampling (answered true) and collects the blocks that reach the callback.
    void startCollecting(std::vector<RawSampleBlock>& blocks)
    {
        // Has to come before startSample, which returns false unless the platform answers true.
        // The callback keeps a reference to `blocks`, so the vector must outlive any sending. The
        // helper returns void because ASSERT_TRUE leaves the function with a plain return.
        platform->answer("startSample", true);
        ASSERT_TRUE(DevicePlugin::startSample(device(2), SampleSpec{SampleFormat::PCM16, 48000},
                                              [&blocks](RawSampleBlock b) { blocks.push_back(std::move(b)); }));
    }

    // Takes the sizes separately from the data, so a test can build a block whose "chs" and
    // "countPerCh" disagree with its values or whose data has the wrong type.
    static ChannelValue block(ChannelValue data, std::int64_t chs, std::int64_t countPerCh)
    {
        return ChannelValue(ChannelValue::Map{{"data", std::move(data)}, {"chs", chs}, {"countPerCh", countPerCh}});
    }
    static ChannelValue block(std::vector<std::int32_t> data)
    {
        // The size is read before the move empties the vector. The values count as two interleaved
        // channels: {3, 4, 5, 6} gives n = 4 and countPerCh = 2.
        const auto n = static_cast<std::int64_t>(data.size());
        return block(ChannelValue(std::move(data)), 2, n / 2);
    }
};

TEST_F(DevicePluginTest, PlatformVersionIsTheTextOrNoneAndFailuresReachTheCaller)
{
    platform->answer("getPlatformVersion", "Simulated 1");
    EXPECT_EQ(DevicePlugin::getPlatformVersion(), "Simulated 1");
    platform->answer("getPlatformVersion", nullptr);
    EXPECT_EQ(DevicePlugin::getPlatformVersion(), std::nullopt);
    // An answer of the wrong type counts as a failure and throws, whereas a null answer is a valid
    // "no version".
    platform->answer("getPlatformVersion", std::int64_t{3});
    EXPECT_THROW(DevicePlugin::getPlatformVersion(), ChannelError);
    platform->fail("getPlatformVersion", "gone");
    EXPECT_THROW(DevicePlugin::getPlatformVersion(), ChannelError);
}

TEST_F(DevicePluginTest, DeviceTextIsTheAnswerOrErrorOccuredOrTheFailure)
{
    platform->answer("getAllAudioInputAndUsbDevices", "2 devices");
    EXPECT_EQ(DevicePlugin::getAllAudioInputAndUsbDevices(), "2 devices");
    platform->answer("getAllAudioInputAndUsbDevices", nullptr);
    EXPECT_EQ(DevicePlugin::getAllAudioInputAndUsbDevices(), "Error Occured");
    // Nothing is thrown here: the failure's message takes the place of the device text, so a
    // caller cannot tell the two apart by type.
    platform->fail("getAllAudioInputAndUsbDevices", "usb stack down");
    EXPECT_EQ(DevicePlugin::getAllAudioInputAndUsbDevices(), "usb stack down");
}

TEST_F(DevicePluginTest, ListsTheDevicesInThePluginsOrderLeavingOutTextsThatAreNoJson)
{
    // "{broken" does not parse, so it is skipped and the listing goes on to "b". Text that parses
    // but describes no valid device ends the listing instead, as the next test shows.
    platform->connect({deviceDescription("a", "First"), "{broken", deviceDescription("b", "Second")});
    const auto devices = DevicePlugin::listDevices({});
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, "a");
    EXPECT_EQ(devices[1].id, "b");
    EXPECT_EQ(devices[1].name, "Second");
}

TEST_F(DevicePluginTest, AMalformedDescriptionEndsTheListing)
{
    struct Case {
        const char* what;
        ChannelValue answer;
        std::size_t listed;
    };
    // `listed` is the number of good entries before the bad one. In the first case "a" is kept,
    // the entry without an id stops the loop, and the valid "c" is never reached, which gives 1.
    // "[1]" is valid JSON but no object, so it ends the listing at 0 rather than being skipped.
    const std::vector<Case> cases = {
        {"a description without an id",
         ChannelValue::List{deviceDescription("a", "A"), R"({"name":"B"})", deviceDescription("c", "C")}, 1},
        {"a type outside 0 to 2",
         ChannelValue::List{deviceDescription("a", "A"), deviceDescription("b", "B", Json{{"type", 5}}),
                            deviceDescription("c", "C")},
         1},
        {"JSON that is no object", ChannelValue::List{"[1]", deviceDescription("b", "B")}, 0},
        {"an element that is no text", ChannelValue::List{deviceDescription("a", "A"), std::int64_t{4}}, 1},
        {"an answer that is no list", ChannelValue("devices"), 0},
        {"no answer", ChannelValue(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform->answer("getQuorvixDevice", c.answer);
        EXPECT_EQ(DevicePlugin::listDevices({}).size(), c.listed);
    }
    // A failed call yields an empty list, not an exception, so it looks the same to the caller as
    // having no devices.
    platform->fail("getQuorvixDevice", "gone");
    EXPECT_TRUE(DevicePlugin::listDevices({}).empty());
}

TEST_F(DevicePluginTest, PlugEventsReachTheLastListingsCallbackAndEveryCallIsAnswered0)
{
    platform->fail("getQuorvixDevice", "gone"); // the handler is installed all the same
    std::vector<std::pair<std::string, int>> first, last;
    DevicePlugin::listDevices([&](const std::string& text, int sign) { first.emplace_back(text, sign); });
    DevicePlugin::listDevices([&](const std::string& text, int sign) { last.emplace_back(text, sign); });

    EXPECT_EQ(platform->callSystem("devicePlugin", "usb 1"), ChannelValue(0));
    EXPECT_EQ(platform->callSystem("deviceRemoved", "usb 2"), ChannelValue(0));
    // An unknown method is answered 0 whatever its argument is. Only the two known events insist
    // on a text and throw without one.
    EXPECT_EQ(platform->callSystem("somethingElse", "usb 3"), ChannelValue(0));
    EXPECT_EQ(platform->callSystem("somethingElse", std::int64_t{1}), ChannelValue(0));
    EXPECT_THROW(platform->callSystem("devicePlugin", std::int64_t{1}), ChannelError);
    EXPECT_THROW(platform->callSystem("deviceRemoved", ChannelValue()), ChannelError);

    EXPECT_TRUE(first.empty());
    // The sign is 1 for a plugged device and -1 for a removed one. The unknown and the throwing
    // calls must leave no entry.
    EXPECT_EQ(last, (std::vector<std::pair<std::string, int>>{{"usb 1", 1}, {"usb 2", -1}}));
}

TEST_F(DevicePluginTest, StartSampleSendsFormatRateInputsAndIdAndIsTrueOnlyForTrue)
{
    platform->answer("startSample", true);
    EXPECT_TRUE(DevicePlugin::startSample(device(3), SampleSpec{SampleFormat::PCM24, 44100}, {}));
    ASSERT_EQ(platform->calls.back().first, "startSample");
    // The whole map is compared, so an extra key would fail as well as a missing one. PCM24
    // travels as the integer 2, and 3 is the size of the device's input list.
    EXPECT_EQ(platform->calls.back().second,
              ChannelValue(ChannelValue::Map{{"format", std::int64_t{2}},
                                             {"frequency", std::int64_t{44100}},
                                             {"chs", std::int64_t{3}},
                                             {"id", "dev"}}));
    struct Case {
        const char* what;
        ChannelValue answer;
    };
    // Nothing is converted to a boolean: the integer 1 and the text "true" are refusals just like
    // false.
    const std::vector<Case> refusals = {
        {"false", false}, {"none", ChannelValue()}, {"1", std::int64_t{1}}, {"a text", "true"}};
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        platform->answer("startSample", c.answer);
        EXPECT_FALSE(DevicePlugin::startSample(device(2), SampleSpec{}, {}));
    }
    // A failure also becomes false here, unlike in getPlatformVersion and stopSample, where it
    // reaches the caller.
    platform->fail("startSample", "busy");
    EXPECT_FALSE(DevicePlugin::startSample(device(2), SampleSpec{}, {}));
}

TEST_F(DevicePluginTest, TheFirstTwoMapsAfterEachStartAreDropped)
{
    std::vector<RawSampleBlock> blocks;
    startCollecting(blocks);
    EXPECT_EQ(platform->send("not a map"), ChannelValue(0)); // does not count
    EXPECT_EQ(platform->send(block({1, 2})), ChannelValue(0));
    EXPECT_EQ(platform->send(ChannelValue(ChannelValue::Map{})), ChannelValue(0)); // counts though lacking keys
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(platform->send(block({3, 4, 5, 6})), ChannelValue(0));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].data, (std::vector<std::int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(blocks[0].chs, 2);
    EXPECT_EQ(blocks[0].countPerCh, 2);

    // A new start drops two again.
    startCollecting(blocks);
    // `blocks` still holds the block from the first start, so the one delivered now, the third
    // sent, lands at index 1.
    platform->send(block({7, 8}));
    platform->send(block({9, 10}));
    platform->send(block({11, 12}));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].data, (std::vector<std::int32_t>{11, 12}));
}

TEST_F(DevicePluginTest, MapsThatDoNotHoldABlockAreIgnored)
{
    std::vector<RawSampleBlock> blocks;
    startCollecting(blocks);
    // These two use up the maps dropped after a start. Without them the first cases would pass or
    // fail because of the dropping, not because of their content.
    platform->send(block({0, 0}));
    platform->send(block({0, 0}));
    struct Case {
        const char* what;
        ChannelValue message;
        bool delivered;
    };
    const auto map = [](ChannelValue::Map m) { return ChannelValue(std::move(m)); };
    // Each key must be present with the right type, and a list is accepted only if every element
    // is an integer that fits 32 bits. 1 << 31 is 2147483648, one above the largest such value.
    // Sizes are not checked against the data: one value with chs 2 and countPerCh 9, which would
    // need 18, still arrives.
    const std::vector<Case> cases = {
        {"no data", map({{"chs", std::int64_t{1}}, {"countPerCh", std::int64_t{1}}}), false},
        {"no chs", map({{"data", std::vector<std::int32_t>{1}}, {"countPerCh", std::int64_t{1}}}), false},
        {"no countPerCh", map({{"data", std::vector<std::int32_t>{1}}, {"chs", std::int64_t{1}}}), false},
        {"chs that is a real",
         map({{"data", std::vector<std::int32_t>{1}}, {"chs", 1.0}, {"countPerCh", std::int64_t{1}}}), false},
        {"data that is a text", block(ChannelValue("1,2"), 2, 1), false},
        {"data as a list of integers", block(ChannelValue(ChannelValue::List{std::int64_t{-5}, std::int64_t{6}}), 2, 1),
         true},
        {"a list holding a real", block(ChannelValue(ChannelValue::List{std::int64_t{1}, 2.0}), 2, 1), false},
        {"a list holding an integer beyond 32 bits",
         block(ChannelValue(ChannelValue::List{std::int64_t{1}, std::int64_t{1} << 31}), 2, 1), false},
        {"sizes that do not match are still delivered", block(ChannelValue(std::vector<std::int32_t>{1}), 2, 9),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the collected blocks are cleared. Starting again would bring back the dropping of
        // two maps.
        blocks.clear();
        EXPECT_EQ(platform->send(c.message), ChannelValue(0));
        EXPECT_EQ(blocks.size(), c.delivered ? 1u : 0u);
    }
    // The table checks only whether a block arrives; this checks that a list of 64-bit integers is
    // converted with order and sign intact.
    blocks.clear();
    platform->send(block(ChannelValue(ChannelValue::List{std::int64_t{-5}, std::int64_t{6}}), 2, 1));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].data, (std::vector<std::int32_t>{-5, 6}));
}

TEST_F(DevicePluginTest, StopSampleAsksTheDeviceThenRemovesTheBlockHandler)
{
    std::vector<RawSampleBlock> blocks;
    startCollecting(blocks);
    // An empty answer is enough for stopSample, which does not throw on it.
    platform->answer("stopSample", ChannelValue());
    DevicePlugin::stopSample();
    EXPECT_EQ(platform->calls.back().first, "stopSample");
    EXPECT_FALSE(platform->messageHandler);

    // A failed stop reaches the caller; the handler goes all the same.
    startCollecting(blocks);
    platform->fail("stopSample", "device gone");
    EXPECT_THROW(DevicePlugin::stopSample(), ChannelError);
    EXPECT_FALSE(platform->messageHandler);
}

TEST_F(DevicePluginTest, ABlockCallbackMayStopSampling)
{
    platform->answer("startSample", true);
    platform->answer("stopSample", ChannelValue());
    // stopSample removes the block handler while the callback is still running from it. The
    // callable must stay alive until it returns, or the increment after the stop would go through
    // a destroyed capture.
    int delivered = 0;
    // The callback goes on using what it captured after the stop.
    ASSERT_TRUE(DevicePlugin::startSample(device(1), SampleSpec{}, [&](RawSampleBlock) {
        DevicePlugin::stopSample();
        ++delivered;
    }));
    // The first two maps are dropped and the third runs the callback, which stops sampling, so the
    // count ends at 1.
    for (int i = 0; i < 3; ++i)
        platform->send(block({1, 2}));
    EXPECT_EQ(delivered, 1);
    EXPECT_FALSE(platform->messageHandler);
}

TEST_F(DevicePluginTest, ResettingThePluginTakesItsHandlersOffTheChannels)
{
    platform->connect({});
    platform->answer("startSample", true);
    DevicePlugin::listDevices({});
    DevicePlugin::startSample(device(1), SampleSpec{}, {});
    // Both handlers must be seen in place first, otherwise the checks after the reset would pass
    // even if none had ever been installed.
    ASSERT_TRUE(platform->methodHandler);
    ASSERT_TRUE(platform->messageHandler);
    resetDevicePlugin();
    EXPECT_FALSE(platform->methodHandler);
    EXPECT_FALSE(platform->messageHandler);
}

TEST(DevicePluginWithoutPlatform, EachCallFailsItsOwnWay)
{
    // Uses no fixture, so no fake is registered for it. Plugin and channel registrations outlast a
    // single test, hence the clearing here and again at the end.
    resetDevicePlugin();
    clearPlatformChannels();
    EXPECT_THROW(DevicePlugin::getPlatformVersion(), ChannelError);
    // The failure text is returned as the result and names the channel that could not be found.
    EXPECT_NE(DevicePlugin::getAllAudioInputAndUsbDevices().find("quorvix"), std::string::npos);
    EXPECT_TRUE(DevicePlugin::listDevices({}).empty());
    EXPECT_FALSE(DevicePlugin::startSample(DeviceInfo{}, SampleSpec{}, {}));
    EXPECT_THROW(DevicePlugin::stopSample(), ChannelError);

    // Only one of the two channels is no platform either; a later registration is found.
    auto fake = std::make_shared<testing::FakeDevicePlatform>();
    registerMethodChannel("quorvix", fake);
    // getPlatformVersion still fails although its own method channel exists, because the plugin
    // wants both channels before it makes any call.
    EXPECT_THROW(DevicePlugin::getPlatformVersion(), ChannelError);
    registerMessageChannel("digital_data", fake);
    fake->answer("getPlatformVersion", "late");
    // Succeeds without a reset in between, so the earlier failed lookups must not be remembered.
    EXPECT_EQ(DevicePlugin::getPlatformVersion(), "late");
    resetDevicePlugin();
    clearPlatformChannels();
}

} // namespace
} // namespace sonvarex
