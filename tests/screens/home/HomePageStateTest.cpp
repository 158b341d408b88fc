#include "screens/home/HomePageState.h"

#include <functional>
#include <gtest/gtest.h>

#include "engine/ManualScheduler.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

// A connected sensor with two enabled inputs.
struct Home {
    Home()
    {
        auto sensor = std::make_shared<Sensor>();
        sensor->deviceType = DeviceType::Sensor;
        sensor->inputs.resize(2);
        monitor.current = sensor;
        monitor.disconnected = false;
    }

    ManualScheduler scheduler;
    SensorStore store;
    DeviceMonitor monitor{store, scheduler};
    HomePageState state{monitor};
};

class HomePageStateTest : public testing::DataFolderTest, public Home {};

TEST_F(HomePageStateTest, ATileOpensOnlyWhenWhatItNeedsIsThere)
{
    const TileNeeds live{true, true, true};
    const TileNeeds offline{true, false, false};
    const TileNeeds none{};
    struct Case {
        const char* name;
        std::function<void(DeviceMonitor&)> arrange;
        TileNeeds needs;
        const char* message; // nullptr: it may open
    };
    const std::vector<Case> cases{
        {"ready", [](DeviceMonitor&) {}, live, nullptr},
        {"no sensor", [](DeviceMonitor& m) { m.current = nullptr; }, live, "Please plugin sensor"},
        {"no sensor, tile needs none", [](DeviceMonitor& m) { m.current = nullptr; }, none, nullptr},
        {"inputs disabled",
         [](DeviceMonitor& m) {
             for (auto& input : m.current->inputs)
                 input.enabled = false;
         },
         live, "No enabled input in current sensor!"},
        {"disconnected", [](DeviceMonitor& m) { m.disconnected = true; }, live, "Sensor disconnected"},
        {"disconnected, tile needs no connection", [](DeviceMonitor& m) { m.disconnected = true; }, offline, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Home fresh;
        c.arrange(fresh.monitor);
        const auto message = fresh.state.tileCheckMessage(c.needs, AppLocalizations::english());
        if (c.message)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_FALSE(message);
    }
}

TEST_F(HomePageStateTest, ThePageIsForTheSensorCheckedAtTheTapOnly)
{
    const TileNeeds live{true, true, true};
    const SensorPtr checked = monitor.current;
    EXPECT_FALSE(state.recheckMessage(live, checked, AppLocalizations::english()));

    monitor.disconnected = true;
    EXPECT_EQ(state.recheckMessage(live, checked, AppLocalizations::english()), "Sensor disconnected");
    monitor.disconnected = false;

    // An equal copy is another sensor: its inputs could differ from what the user saw.
    monitor.current = std::make_shared<Sensor>(*checked);
    EXPECT_EQ(state.recheckMessage(live, checked, AppLocalizations::english()),
              "The sensor changed. Please try again.");
    EXPECT_EQ(state.sensorChangedMessage(checked, AppLocalizations::chinese()), "传感器已更换，请重试。");
    monitor.current = nullptr;
    EXPECT_EQ(state.sensorChangedMessage(checked, AppLocalizations::english()), "Please plugin sensor");
}

TEST_F(HomePageStateTest, OneActionAtATime)
{
    EXPECT_TRUE(state.beginAction());
    EXPECT_FALSE(state.beginAction());
    EXPECT_TRUE(state.actionPending());
    state.endAction();
    EXPECT_FALSE(state.actionPending());
    EXPECT_TRUE(state.beginAction());
}

} // namespace
} // namespace sonvarex::ui
