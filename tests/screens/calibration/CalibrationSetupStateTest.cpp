// The set-up page's rules: the labels of the inputs, the hint that keeps "OK" disabled, when the warning about
// calibrating a device's own inputs is due, and the schedules read anew from the file.
#include "screens/calibration/CalibrationSetupState.h"

#include <gtest/gtest.h>

#include "storage/ScheduleStore.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

TransducerPtr setupTransducer()
{
    auto t = std::make_shared<Transducer>();
    t->name = "Probe";
    t->sensitivity = 10.0;
    t->input = "mV";
    t->measure = "g";
    t->id = 3;
    return t;
}

// Inputs by their link: 'n' none, 'b' a bare link, 't' a stored transducer.
SensorPtr setupDevice(DeviceType type, const std::string& links)
{
    auto sensor = std::make_shared<Sensor>();
    sensor->deviceType = type;
    for (char link : links) {
        InputChannel input;
        if (link == 'b')
            input.sensitivity.transducer = TransducerLink{};
        if (link == 't')
            input.sensitivity.transducer = TransducerLink{1.0, "V", "V", setupTransducer()};
        sensor->inputs.push_back(input);
    }
    return sensor;
}

class CalibrationSetupStateTest : public testing::DataFolderTest {};

TEST_F(CalibrationSetupStateTest, TheWarningIsDueWhereADevicesOwnInputWouldBeCalibrated)
{
    struct Case {
        const char* what;
        DeviceType type;
        const char* links;
        std::vector<bool> checks;
        bool warning;
    };
    const std::vector<Case> cases{
        {"a sensor", DeviceType::Sensor, "nn", {true, false}, true},
        {"a microphone", DeviceType::Mic, "n", {true}, false},
        {"a device of no type", DeviceType::None, "n", {true}, false},
        {"a conditioner with transducers", DeviceType::Conditioner, "tt", {true, true}, false},
        {"an unticked input without one", DeviceType::Conditioner, "tb", {true, false}, false},
        {"a ticked bare link", DeviceType::Conditioner, "tb", {true, true}, true},
        {"a ticked input without a link", DeviceType::Conditioner, "n", {true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CalibrationSetupState state(setupDevice(c.type, c.links));
        state.checks = c.checks;
        EXPECT_EQ(state.warningNeeded(), c.warning);
    }
}

TEST_F(CalibrationSetupStateTest, LoadingStartsFromTheEnabledInputsAndTheStoredSchedules)
{
    SensorPtr sensor = setupDevice(DeviceType::Conditioner, "ntb");
    sensor->inputs[1].enabled = false;
    CalibrationSetupState state(sensor);
    const AppLocalizations& l = AppLocalizations::english();
    EXPECT_EQ(state.hint(l), "Please select calibrate schedule");
    state.load();
    EXPECT_EQ(state.checks, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(state.schedules.size(), 4u) << "the built-in schedules of a missing file";
    EXPECT_EQ(state.inputLabel(l, 0), "Input 1");
    EXPECT_EQ(state.inputLabel(l, 1), "Input 2 (Probe (10.0 mV/g))");
    EXPECT_EQ(state.inputLabel(l, 2), "Input 3 (--)");

    state.chooseSchedule(state.schedules[0]);
    EXPECT_EQ(state.hint(l), "");
    EXPECT_TRUE(state.canConfirm());
    for (std::size_t j = 0; j < 3; ++j)
        state.setCheck(j, false);
    EXPECT_EQ(state.hint(l), "Please select one input at least.");
    EXPECT_FALSE(state.canConfirm());
    state.setCheck(1, true);
    const CalibrationSetupResult result = state.result();
    EXPECT_EQ(result.schedule, state.schedules[0]);
    EXPECT_EQ(result.inputs, (std::vector<bool>{false, true, false}));

    // A reload reads the file anew: the chosen object is not among the new ones.
    state.load();
    EXPECT_EQ(state.schedule, nullptr);
}

TEST_F(CalibrationSetupStateTest, AScheduleWithoutItemsCannotBeChosenForARun)
{
    CalibrationSetupState state(setupDevice(DeviceType::Mic, "n"));
    state.load();
    auto empty = std::make_shared<CalibrationSchedule>();
    empty->name = "Empty";
    state.chooseSchedule(empty);
    EXPECT_EQ(state.hint(AppLocalizations::english()), "The schedule has no item to calibrate.");
    EXPECT_FALSE(state.canConfirm());
}

} // namespace
} // namespace sonvarex::ui
