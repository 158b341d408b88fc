// The set-up page's rules: the labels of the inputs, the hint that keeps "OK" disabled, when the warning about
// calibrating a device's own inputs is due, and the schedules read anew from the file.
#include "screens/calibration/CalibrationSetupState.h"

#include <gtest/gtest.h>

#include "engine/device/DeviceInfo.h"
#include "storage/PreferencesStore.h"
#include "storage/ScheduleStore.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

// Drives CalibrationSetupState with sensors built in memory and compares its hint, warning, labels
// and result with expected values. The helpers make the devices, the schedules and the exact
// refusal texts in English and Chinese, and the larger tests run tables of cases through them. A
// state needs its ticks and a chosen schedule before its hint says something about units or
// frequencies: some tests get the ticks from load(), which also reads the schedules, while others
// assign checks directly and hand in a schedule of their own. In the tables an empty expected hint
// also means that canConfirm() must be true.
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
        // A bare link is present but names no transducer. It differs from an input with no link,
        // yet the tests expect the same warning for both when ticked.
        if (link == 'b')
            input.sensitivity.transducer = TransducerLink{};
        // The call is made per letter, so two 't' inputs get separate transducer objects with
        // equal contents, and changing one would not change the other.
        if (link == 't')
            input.sensitivity.transducer = TransducerLink{1.0, "V", "V", setupTransducer()};
        sensor->inputs.push_back(input);
    }
    return sensor;
}

class CalibrationSetupStateTest : public testing::DataFolderTest {};

// The ticks are assigned by hand and load() is not called, because load() would replace them with
// the enabled state of the inputs.
TEST_F(CalibrationSetupStateTest, TheWarningIsDueWhereADevicesOwnInputWouldBeCalibrated)
{
    struct Case {
        const char* what;
        DeviceType type;
        const char* links;
        // One entry per letter in links, in the same order, so "tb" with {true, false} ticks the
        // stored transducer and leaves the bare link unticked.
        std::vector<bool> checks;
        bool warning;
    };
    // The first three rows differ by device type: inputs without a link raise the warning on a
    // sensor but not on a microphone or a device of no type. The conditioner rows depend on the
    // ticks: "tb" with {true, false} is quiet because the bare link is not calibrated, and {true,
    // true} warns because it is.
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

// Follows one state through its whole life: the hint before loading, the ticks and schedules after
// it, a choice, a change of ticks, the result, and a second load.
TEST_F(CalibrationSetupStateTest, LoadingStartsFromTheEnabledInputsAndTheStoredSchedules)
{
    SensorPtr sensor = setupDevice(DeviceType::Conditioner, "ntb");
    // Without a matching unit, choosing the schedule further down would give a quantity refusal
    // instead of the empty hint. The middle input is judged by its transducer's measure, which is
    // "g" already.
    for (InputChannel& input : sensor->inputs)
        input.sensitivity.vudorarov.unit = "g"; // of the first built-in schedule's quantity
    // Disabled before load(), which derives the ticks from this flag: hence {true, false, true}
    // below.
    sensor->inputs[1].enabled = false;
    CalibrationSetupState state(sensor);
    const AppLocalizations& l = AppLocalizations::english();
    EXPECT_EQ(state.hint(l), "Please select calibrate schedule");
    state.load();
    EXPECT_EQ(state.checks, (std::vector<bool>{true, false, true}));
    // An ASSERT rather than an EXPECT, because schedules[0] is indexed later and must exist.
    ASSERT_EQ(state.schedules.size(), 4u) << "the built-in schedules of a missing file";
    EXPECT_EQ(state.inputLabel(l, 0), "Input 1");
    EXPECT_EQ(state.inputLabel(l, 1), "Input 2 (Probe (10.0 mV/g))");
    EXPECT_EQ(state.inputLabel(l, 2), "Input 3 (--)");

    state.chooseSchedule(state.schedules[0]);
    EXPECT_EQ(state.hint(l), "");
    EXPECT_TRUE(state.canConfirm());
    // The schedule stays chosen while the ticks go, so the hint moves on from the schedule to the
    // missing input.
    for (std::size_t j = 0; j < 3; ++j)
        state.setCheck(j, false);
    EXPECT_EQ(state.hint(l), "Please select one input at least.");
    EXPECT_FALSE(state.canConfirm());
    // This is the input disabled in the sensor. Disabling decides the starting tick but does not
    // stop the user from ticking it, and the result must carry that later choice.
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
    // load() ticks the input, as it is enabled, so what remains to refuse is the schedule's lack
    // of items.
    CalibrationSetupState state(setupDevice(DeviceType::Mic, "n"));
    state.load();
    auto empty = std::make_shared<CalibrationSchedule>();
    empty->name = "Empty";
    // The schedule is not one of those loaded, and the state takes it all the same, which lets the
    // tests below pass in schedules of their own.
    state.chooseSchedule(empty);
    EXPECT_EQ(state.hint(AppLocalizations::english()), "The schedule has no item to calibrate.");
    EXPECT_FALSE(state.canConfirm());
}

// One input measuring in a unit ('' none): its own unit, or a stored transducer's measure when through is set.
SensorPtr oneInput(const std::string& unit, bool throughTransducer, std::vector<int> rates)
{
    auto sensor = std::make_shared<Sensor>();
    sensor->deviceType = throughTransducer ? DeviceType::Conditioner : DeviceType::Mic;
    sensor->freqs = std::move(rates);
    InputChannel input;
    // With a transducer the input's own unit is set to a voltage on purpose. The case of "g"
    // through a transducer against "m/s^2" can then pass only if the transducer's measure is
    // compared, since "V" against an acceleration is refused.
    input.sensitivity.vudorarov.unit = throughTransducer ? "V" : unit;
    if (throughTransducer) {
        TransducerPtr t = setupTransducer();
        t->measure = unit;
        input.sensitivity.transducer = TransducerLink{1.0, "V", "V", t};
    }
    sensor->inputs.push_back(input);
    return sensor;
}

CalibrationSchedulePtr scheduleOf(const std::string& unit, std::vector<double> frequencies)
{
    // The points keep the order given and share a reference of 1.0, which plays no part in the
    // refusals tested here.
    auto schedule = std::make_shared<CalibrationSchedule>();
    schedule->name = "S";
    schedule->unit = unit;
    for (double f : frequencies)
        schedule->items.push_back({f, 1.0, 0.0});
    return schedule;
}

std::string quantityRefusal(const std::string& input, const std::string& schedule)
{
    // The input number is fixed at 1, so this fits a refusal of the first input. The arguments
    // carry the unit with its quantity, such as "Pa, Pressure", or a bare text such as "EU" or "no
    // unit" where there is no quantity to name.
    return "Input 1 (" + input + ") and the schedule (" + schedule +
           ") do not measure the same quantity: this schedule cannot calibrate the input.";
}

std::string quantityRefusalZh(const std::string& input, const std::string& schedule)
{
    return "输入 1（" + input + "）与校准方案（" + schedule + "）测量的不是同一物理量，此方案无法校准该输入。";
}

// A point refused at the rate set in Options, or at the sensor's rate where the sensor does not offer that one.
std::string pointRefusal(const std::string& point, const std::string& rate, const std::string& limit,
                         bool optionsRate = true)
{
    // The numbers arrive as finished text, so their formatting is tested too: points and limits
    // show a decimal part, rates do not. With "6251.0", "16000", "6250.0" and false, the text
    // speaks of the sensor's rate of 16000 Hz and a spectrum ending at 6250.0 Hz.
    return "The point at " + point + " Hz cannot be measured: the run samples at " +
           (optionsRate ? "the rate set in Options, " : "the sensor's rate of ") + rate + " Hz, whose spectrum ends at " +
           limit + " Hz.";
}

std::string pointRefusalZh(const std::string& point, const std::string& rate, const std::string& limit,
                           bool optionsRate = true)
{
    return "校准点 " + point + " Hz 无法测量：校准按" + (optionsRate ? "参数设置中的采样率 " : "传感器的采样率 ") +
           rate + " Hz 采样，频谱只到 " + limit + " Hz。";
}

TEST_F(CalibrationSetupStateTest, RefusesAScheduleOfAnotherQuantityOrWithAPointNoRateCanMeasure)
{
    // The first list offers the 48000 Hz set in Options. The second does not, so its run falls
    // back to 16000 Hz, the list's first entry, and ends at 16000 / 2.56 = 6250 Hz.
    const std::vector<int> full{48000, 44100};
    const std::vector<int> low{16000, 8000};
    struct Case {
        const char* inputUnit;
        bool throughTransducer;
        std::vector<int> rates;
        const char* scheduleUnit;
        std::vector<double> points;
        std::string english; // "" for accepted
        std::string chinese;
    };
    // The quantity rows use points far below the span, and the point rows use "g" on both sides,
    // so a row has one possible reason to be refused. The last row has an empty rate list: the
    // Options rate then applies, and so does its wording.
    const std::vector<Case> cases{
        // Quantities; "dB" is a pressure, an input of no unit (an uncalibrated microphone) takes dB or Pa.
        {"Pa", false, full, "g", {159.2}, quantityRefusal("Pa, Pressure", "g, Acceleration"),
         quantityRefusalZh("Pa，压力", "g，加速度")},
        {"Pa", false, full, "dB", {1000}, "", ""},
        {"Pa", false, full, "uPa", {1000}, "", ""},
        {"", false, full, "dB", {1000}, "", ""},
        {"", false, full, "Pa", {1000}, "", ""},
        {"", false, full, "g", {159.2}, quantityRefusal("no unit", "g, Acceleration"),
         quantityRefusalZh("无单位", "g，加速度")},
        {"m/s^2", false, full, "g", {159.2}, "", ""},
        {"m/s^2", false, full, "dB", {1000}, quantityRefusal("m/s^2, Acceleration", "dB, Pressure"),
         quantityRefusalZh("m/s^2，加速度", "dB，压力")},
        {"mm/s", false, full, "um", {80}, quantityRefusal("mm/s, Velocity", "um, Displacement"),
         quantityRefusalZh("mm/s，速度", "um，位移")},
        {"m/s", false, full, "mm/s", {80}, "", ""},
        {"mm", false, full, "um", {80}, "", ""},
        {"V", false, full, "mV", {1000}, "", ""},
        {"V", false, full, "g", {159.2}, quantityRefusal("V, Voltage", "g, Acceleration"),
         quantityRefusalZh("V，电压", "g，加速度")},
        {"g", true, full, "m/s^2", {159.2}, "", ""},
        {"g", true, full, "dB", {1000}, quantityRefusal("g, Acceleration", "dB, Pressure"),
         quantityRefusalZh("g，加速度", "dB，压力")},
        {"EU", false, full, "EU", {100}, "", ""},
        {"EU", false, full, "g", {100}, quantityRefusal("EU", "g, Acceleration"), quantityRefusalZh("EU", "g，加速度")},
        {"m/s^2", false, full, "", {100}, quantityRefusal("m/s^2, Acceleration", "no unit"),
         quantityRefusalZh("m/s^2，加速度", "无单位")},
        // Points at the Options rate of 48000 Hz, or the first rate of a sensor that does not offer it: a run
        // measures up to its span, rate / 2.56.
        {"g", false, full, "g", {159.2, 18750}, "", ""},
        {"g", false, full, "g", {159.2, 18751}, pointRefusal("18751.0", "48000", "18750.0"),
         pointRefusalZh("18751.0", "48000", "18750.0")},
        {"g", false, full, "g", {159.2, 20000}, pointRefusal("20000.0", "48000", "18750.0"),
         pointRefusalZh("20000.0", "48000", "18750.0")},
        {"g", false, low, "g", {6250}, "", ""},
        {"g", false, low, "g", {159.2, 6251}, pointRefusal("6251.0", "16000", "6250.0", false),
         pointRefusalZh("6251.0", "16000", "6250.0", false)},
        {"g", false, {}, "g", {30000}, pointRefusal("30000.0", "48000", "18750.0"),
         pointRefusalZh("30000.0", "48000", "18750.0")},
    };
    for (const Case& c : cases) {
        // The last point names the row because the refused point stands last; the points list must
        // therefore not be empty.
        SCOPED_TRACE(std::string(c.inputUnit) + (c.throughTransducer ? " through a transducer" : "") + " against " +
                     c.scheduleUnit + " at " + std::to_string(c.points.back()) + " Hz");
        CalibrationSetupState state(oneInput(c.inputUnit, c.throughTransducer, c.rates));
        state.checks = {true};
        state.chooseSchedule(scheduleOf(c.scheduleUnit, c.points));
        EXPECT_EQ(state.hint(AppLocalizations::english()), c.english);
        EXPECT_EQ(state.hint(AppLocalizations::chinese()), c.chinese);
        // The button must agree with the hint: it is enabled exactly when there is nothing to say.
        EXPECT_EQ(state.canConfirm(), c.english.empty());
    }
}

// The run samples at the Options rate when the device offers it, else at the device's first rate: a point
// above the span of that rate (rate / 2.56) never shows in the run's spectrum, though it lies below half the rate.
TEST_F(CalibrationSetupStateTest, APointIsRefusedAtTheRateTheRunWillSampleAt)
{
    // The Options rate stands second here, so a limit of 6250 Hz shows that it was chosen over the
    // first entry, which would allow 18750 Hz.
    const std::vector<int> withOptions{48000, 16000};
    // The first entry is the lower one: 44100 / 2.56 = 17226.5625 Hz. A refusal at 17226.6 Hz
    // proves that the first rate is used and not the highest, under which the point would pass.
    const std::vector<int> withoutOptions{44100, 48000};
    struct Case {
        const char* what;
        std::vector<int> rates;
        bool connected; // the rates are the connected device's, the sensor's own list empty
        double point;
        std::string english; // "" for accepted
        std::string chinese;
    };
    const std::vector<Case> cases{
        {"offered, at the span", withOptions, false, 6250, "", ""},
        {"offered, above the span", withOptions, false, 6251, pointRefusal("6251.0", "16000", "6250.0"),
         pointRefusalZh("6251.0", "16000", "6250.0")},
        {"offered, below half the rate", withOptions, false, 7999, pointRefusal("7999.0", "16000", "6250.0"),
         pointRefusalZh("7999.0", "16000", "6250.0")},
        {"offered by the connected device", withOptions, true, 10000, pointRefusal("10000.0", "16000", "6250.0"),
         pointRefusalZh("10000.0", "16000", "6250.0")},
        // Not offered: the first rate, 44100 Hz, though the device offers 48000 Hz too.
        {"not offered, at the span", withoutOptions, false, 17226.5625, "", ""},
        {"not offered, above the span", withoutOptions, false, 17226.6,
         pointRefusal("17226.6", "44100", "17226.5625", false), pointRefusalZh("17226.6", "44100", "17226.5625", false)},
        {"not offered, above half", withoutOptions, true, 23000, pointRefusal("23000.0", "44100", "17226.5625", false),
         pointRefusalZh("23000.0", "44100", "17226.5625", false)},
    };
    // Set before a state is asked for its hint, as the rate in Options decides which limit
    // applies.
    getPreferences().defSampleFreq = 16000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the sensor's own list empty, the rates can come from the connected device alone,
        // which proves that the device's list is consulted.
        SensorPtr sensor = oneInput("g", false, c.connected ? std::vector<int>{} : c.rates);
        if (c.connected) {
            sensor->device = std::make_shared<DeviceInfo>();
            sensor->device->freqs = c.rates;
        }
        CalibrationSetupState state(sensor);
        state.checks = {true};
        // The point at 159.2 Hz is measurable at all these rates, so a refusal has to look past
        // the first item and name the second.
        state.chooseSchedule(scheduleOf("g", {159.2, c.point}));
        EXPECT_EQ(state.hint(AppLocalizations::english()), c.english);
        EXPECT_EQ(state.hint(AppLocalizations::chinese()), c.chinese);
        EXPECT_EQ(state.canConfirm(), c.english.empty());
    }
}

TEST_F(CalibrationSetupStateTest, AnUntickedInputOfAnotherQuantityDoesNotMatter)
{
    SensorPtr sensor = oneInput("Pa", false, {48000});
    // Copies the first input into the same vector, which the standard allows for push_back even
    // when the storage is reallocated. The copy is a separate value, so the unit set next leaves
    // the first input in "Pa".
    sensor->inputs.push_back(sensor->inputs.front());
    sensor->inputs[1].sensitivity.vudorarov.unit = "g";
    CalibrationSetupState state(sensor);
    state.checks = {false, true};
    state.chooseSchedule(scheduleOf("g", {159.2}));
    EXPECT_TRUE(state.canConfirm());
    // The schedule is not chosen again: the hint follows the current ticks, so ticking the
    // pressure input is enough to bring the refusal.
    state.setCheck(0, true);
    EXPECT_EQ(state.hint(AppLocalizations::english()), quantityRefusal("Pa, Pressure", "g, Acceleration"));
}

} // namespace
} // namespace sonvarex::ui
