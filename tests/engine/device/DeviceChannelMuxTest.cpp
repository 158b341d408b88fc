// The real and the simulated devices behind one pair of channels.
#include <gtest/gtest.h>

#include "engine/device/DeviceChannelMux.h"
#include "engine/device/FakeDevicePlatform.h"
#include "support/ConsoleCapture.h"

namespace sonvarex {
namespace {

using testing::FakeDevicePlatform;
// A description as the plugins write it: backslashes single (the system doubles them before decoding).
std::string deviceDescription(const std::string& id, const std::string& name, const Json& extra = Json::object())
{
    // The shared helper returns valid JSON with doubled backslashes. Each pair is cut to one here,
    // so an id holding one backslash appears with one in the text too, which strict JSON would
    // read as the start of an escape.
    const std::string json = testing::deviceDescription(id, name, extra);
    std::string text;
    for (std::size_t i = 0; i < json.size(); ++i) {
        text.push_back(json[i]);
        // Skipping the second of a pair keeps runs right: four backslashes become two, not one.
        if (json[i] == '\\' && i + 1 < json.size() && json[i + 1] == '\\')
            ++i;
    }
    return text;
}

// The leading colons are needed because inside sonvarex the plain name testing finds
// sonvarex::testing, not the GoogleTest namespace.
class DeviceChannelMuxTest : public ::testing::Test {
protected:
    DeviceChannelMuxTest()
    {
        real->connect({deviceDescription("usb-1d6b:0a01@1-2-0", "Real")});
        simulated->connect({deviceDescription("sim-mic", "Simulated"), deviceDescription("sim\\acc", "Backslash")});
        for (auto* side : {real.get(), simulated.get()}) {
            side->answer("startSample", true);
            side->answer("stopSample", {});
        }
    }
    // Gives the ids of the startSample calls a side received, in call order. It relies on each
    // such call carrying an id, as the starts in these tests do.
    std::vector<std::string> started(FakeDevicePlatform& side) const
    {
        std::vector<std::string> ids;
        for (const auto& [method, arguments] : side.calls)
            if (method == "startSample")
                ids.push_back(arguments.find("id")->asText());
        return ids;
    }

    // Both fakes are declared before mux because its initializer reads them. Each is passed twice,
    // since one fake serves as both channels of its backend.
    std::shared_ptr<FakeDevicePlatform> real = std::make_shared<FakeDevicePlatform>();
    std::shared_ptr<FakeDevicePlatform> simulated = std::make_shared<FakeDevicePlatform>();
    DeviceChannelMux mux{{{"ALSA", real, real}, {"simulated devices", simulated, simulated}}};
};

TEST_F(DeviceChannelMuxTest, ListsEveryBackendInOrderAndStartsTheOneThatListedTheId)
{
    // Listing comes before starting because the mux learns the owner of an id from the listed
    // texts.
    const ChannelValue listed = mux.invokeMethod("getQuorvixDevice");
    ASSERT_EQ(listed.asList().size(), 3u);
    const ChannelValue::Map start{{"format", 1}, {"frequency", 48000}, {"chs", 1}, {"id", "sim\\acc"}};
    EXPECT_EQ(mux.invokeMethod("startSample", ChannelValue(start)), ChannelValue(true));
    EXPECT_EQ(started(*simulated), (std::vector<std::string>{"sim\\acc"}));
    EXPECT_TRUE(started(*real).empty());
    // The other backend was stopped first.
    EXPECT_EQ(real->callCount("stopSample"), 1u);

    ChannelValue::Map other = start;
    other["id"] = "usb-1d6b:0a01@1-2-0";
    EXPECT_EQ(mux.invokeMethod("startSample", ChannelValue(other)), ChannelValue(true));
    EXPECT_EQ(started(*real), (std::vector<std::string>{"usb-1d6b:0a01@1-2-0"}));
    EXPECT_EQ(simulated->callCount("stopSample"), 1u);

    // An id that nobody listed is refused without stopping anything: both stop counts were 1
    // before this, and the explicit stopSample below accounts for the rise to 2.
    other["id"] = "nowhere";
    EXPECT_EQ(mux.invokeMethod("startSample", ChannelValue(other)), ChannelValue(false));
    mux.invokeMethod("stopSample");
    EXPECT_EQ(real->callCount("stopSample"), 2u);
    EXPECT_EQ(simulated->callCount("stopSample"), 2u);
}

TEST_F(DeviceChannelMuxTest, ABackendThatFailsItsListingLeavesTheOthersListed)
{
    real->fail("getQuorvixDevice", "no ALSA");
    EXPECT_EQ(mux.invokeMethod("getQuorvixDevice").asList().size(), 2u);
    // For this call a failure becomes a line of the joined answer, led by the name of its backend,
    // instead of an exception that would hide what the other backend reports.
    real->fail("getAllAudioInputAndUsbDevices", "broken");
    simulated->answer("getAllAudioInputAndUsbDevices", "two simulated");
    EXPECT_EQ(mux.invokeMethod("getAllAudioInputAndUsbDevices"), ChannelValue("ALSA: broken\ntwo simulated"));
}

TEST_F(DeviceChannelMuxTest, HandlersReachEveryBackend)
{
    int plugged = 0;
    int blocks = 0;
    // The handlers capture locals of the test body by reference, while mux belongs to the fixture
    // and lives longer. Events may therefore be sent only before the body ends.
    mux.setMethodCallHandler([&](const std::string&, const ChannelValue&) {
        ++plugged;
        return ChannelValue(0);
    });
    mux.setMessageHandler([&](const ChannelValue&) {
        ++blocks;
        return ChannelValue(0);
    });
    real->callSystem("devicePlugin", "a");
    simulated->callSystem("deviceRemoved", "b");
    real->send(ChannelValue::Map{});
    simulated->send(ChannelValue::Map{});
    EXPECT_EQ(plugged, 2);
    EXPECT_EQ(blocks, 2);
}

// A run started on the real devices alone takes the simulated set later: it lists after them, starts, sends its
// events to the handlers installed before it came, and the version names both.
TEST_F(DeviceChannelMuxTest, ABackendAddedLaterListsStartsAndReachesTheHandlers)
{
    // The fixture's own mux shares these fakes but is not called in this test, so what they
    // receive comes from this one.
    DeviceChannelMux alone{{{"ALSA", real, real}}};
    int plugged = 0;
    alone.setMethodCallHandler([&](const std::string&, const ChannelValue&) {
        ++plugged;
        return ChannelValue(0);
    });
    real->answer("getPlatformVersion", "Linux");
    simulated->answer("getPlatformVersion", "simulated");
    ASSERT_EQ(alone.invokeMethod("getQuorvixDevice").asList().size(), 1u);

    alone.addBackend({"simulated devices", simulated, simulated});
    const ChannelValue listed = alone.invokeMethod("getQuorvixDevice");
    ASSERT_EQ(listed.asList().size(), 3u);
    // Index 1 follows the single real device, and the comparison with the full text shows that the
    // mux passes a description on unchanged.
    EXPECT_EQ(listed.asList()[1], ChannelValue(deviceDescription("sim-mic", "Simulated")));
    EXPECT_EQ(alone.invokeMethod("getPlatformVersion"), ChannelValue("Linux; simulated"));
    const ChannelValue::Map start{{"format", 1}, {"frequency", 48000}, {"chs", 1}, {"id", "sim-mic"}};
    EXPECT_EQ(alone.invokeMethod("startSample", ChannelValue(start)), ChannelValue(true));
    EXPECT_EQ(started(*simulated), (std::vector<std::string>{"sim-mic"}));
    simulated->callSystem("devicePlugin", "a");
    EXPECT_EQ(plugged, 1);
}

TEST_F(DeviceChannelMuxTest, EventsAfterTheMuxIsGoneReachNothing)
{
    // The counter stands outside the inner block so that it outlives the mux whose handler refers
    // to it.
    int plugged = 0;
    {
        DeviceChannelMux shortLived{{{"ALSA", real, real}}};
        shortLived.setMethodCallHandler([&](const std::string&, const ChannelValue&) {
            ++plugged;
            return ChannelValue(0);
        });
        real->callSystem("devicePlugin", "a");
    }
    // The backend is left without handlers, not with ones that reach into the gone mux.
    EXPECT_THROW(real->callSystem("devicePlugin", "b"), ChannelError);
    // A message without a handler is dropped quietly, unlike the method call above, which throws.
    real->send(ChannelValue::Map{});
    EXPECT_EQ(plugged, 1);
}

TEST_F(DeviceChannelMuxTest, AStartThatIsNoRequestReachesNoBackend)
{
    mux.invokeMethod("getQuorvixDevice");
    // The id is listed and owned by the simulated side, so the refusal comes from format 9 and not
    // from an unknown device. The request is checked before that side sees a start or a stop.
    const ChannelValue::Map start{{"format", 9}, {"frequency", 48000}, {"chs", 1}, {"id", "sim-mic"}};
    EXPECT_EQ(mux.invokeMethod("startSample", ChannelValue(start)), ChannelValue(false));
    EXPECT_TRUE(started(*simulated).empty());
    EXPECT_EQ(simulated->callCount("stopSample"), 0u);
}

// The system reads each listed text after the mux and tells the console what it refuses or leaves out; the mux's
// own read to learn the owner of an id tells nothing, so each line is written once per listing.
TEST_F(DeviceChannelMuxTest, ItsListingTellsTheConsoleNothingOfTheTextsItReads)
{
    // connect replaces the two devices set up by the fixture, so the three listed below are the
    // real one and these two. The text that is not JSON still counts, because the mux passes on
    // even what it cannot read.
    simulated->connect({deviceDescription("sim-fast", "Fast", Json{{"freqs", {48000, 500000}}}), "not json"});
    sonvarex::testing::ConsoleCapture console;
    EXPECT_EQ(mux.invokeMethod("getQuorvixDevice").asList().size(), 3u);
    EXPECT_EQ(console.text(), "");

    // The start succeeds although the description holds a frequency of 500000, so the quiet read
    // still learned who owns the id.
    const ChannelValue::Map start{{"format", 1}, {"frequency", 48000}, {"chs", 1}, {"id", "sim-fast"}};
    EXPECT_EQ(mux.invokeMethod("startSample", ChannelValue(start)), ChannelValue(true));
    EXPECT_EQ(started(*simulated), (std::vector<std::string>{"sim-fast"}));
}

} // namespace
} // namespace sonvarex
