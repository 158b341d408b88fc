/*
 * Checks the pure functions that decide what the sensor header shows and which device is taken,
 * with no widgets or monitor involved. Sensors are built in memory by sensorOf, and most tests run
 * a table of cases, naming the failing row through SCOPED_TRACE. headerLines is checked first by
 * the kinds of its lines and then by exact texts, so a wording change and a change in the choice
 * of lines fail in different places. The remaining tests cover the offer of simulated sensors, the
 * messages after adding them, and the choice among listed devices.
 */
#include "screens/measurement/SensorStatusHeaderState.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace sonvarex::ui {
namespace {

// The default rates include 48000, so a host built with them gets no unsupported line; the cases
// about rates pass their own list.
SensorPtr sensorOf(DeviceType type, std::vector<int> freqs = {48000, 8000}, std::string id = "s")
{
    auto sensor = std::make_shared<Sensor>();
    sensor->deviceType = type;
    // The name must be copied before the next line moves id away; in the other order the name
    // would be taken from a moved-from string.
    sensor->name = id;
    sensor->devId = std::move(id);
    sensor->freqs = std::move(freqs);
    return sensor;
}

TEST(SensorStatusHeaderState, LinesFollowTheSensorItsConnectionAndItsKind)
{
    using K = HeaderLine::Kind;
    auto conditioner = sensorOf(DeviceType::Conditioner);
    conditioner->inputs.resize(2);
    auto linked = std::make_shared<Transducer>();
    linked->name = "T1";
    // Only the first of the two inputs gets a link with a transducer behind it. The second stays
    // bare, so one conditioner covers both the label and the "--" placeholder.
    conditioner->inputs[0].sensitivity.transducer = TransducerLink{};
    conditioner->inputs[0].sensitivity.transducer->transducer = linked;
    struct Case {
        const char* name;
        SensorPtr sensor;
        bool disconnected;
        std::vector<K> kinds;
    };
    // The order of kinds matters as well as their number: a conditioner with two inputs gives its
    // name and then one transducer line per input, three lines in all.
    const std::vector<Case> cases{
        {"none", nullptr, true, {K::warning}},
        {"connected", sensorOf(DeviceType::Sensor), false, {K::name}},
        {"disconnected", sensorOf(DeviceType::Sensor), true, {K::warning}},
        {"host without rates", sensorOf(DeviceType::Sensor, {}), false, {K::name, K::unsupported}},
        {"host at 8000 Hz only", sensorOf(DeviceType::Sensor, {8000}), false, {K::name, K::unsupported}},
        {"microphone at 8000 Hz", sensorOf(DeviceType::Mic, {8000}), false, {K::name}},
        {"conditioner", conditioner, false, {K::name, K::transducer, K::transducer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = headerLines(c.sensor, c.disconnected, "Debian 12", AppLocalizations::english());
        std::vector<K> kinds;
        for (const auto& line : lines)
            kinds.push_back(line.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    EXPECT_EQ(headerLines(nullptr, true, "Debian 12", AppLocalizations::english()).front().text,
              "No sensor connected on Debian 12");
    const auto lines = headerLines(conditioner, false, "", AppLocalizations::english());
    EXPECT_EQ(lines[1].text, transducerLabel(*linked));
    EXPECT_EQ(lines[2].text, "--");
}

// Can be added exactly once: add() flips the flag that addable() reads. The tests below set the
// flag directly and never call add().
struct FakeSimulatedSensors : SimulatedSensors {
    bool addable() const override { return !added; }
    std::size_t add() override
    {
        added = true;
        return 3;
    }
    bool added = false;
};

// A run with no sensor offers the simulated ones in the header, as long as it can still add them.
TEST(SensorStatusHeaderState, TheSimulatedSensorsAreOfferedOnlyWithNoSensorAndWhileTheyCanBeAdded)
{
    using K = HeaderLine::Kind;
    FakeSimulatedSensors simulated;
    FakeSimulatedSensors added;
    added.added = true;
    struct Case {
        const char* name;
        SensorPtr sensor;
        const SimulatedSensors* simulated;
        std::vector<K> kinds;
    };
    // The second and third rows both end without an offer, for different reasons: the set is used
    // up, or there is no set at all and the pointer is null.
    const std::vector<Case> cases{
        {"no sensor", nullptr, &simulated, {K::warning, K::offer}},
        {"no sensor, already added", nullptr, &added, {K::warning}},
        {"no sensor, a run that cannot add them", nullptr, nullptr, {K::warning}},
        {"a sensor", sensorOf(DeviceType::Sensor), &simulated, {K::name}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected answer is read from the last expected kind, so each row needs at least one
        // kind; back() on an empty vector is undefined.
        EXPECT_EQ(offersSimulatedSensors(c.sensor, c.simulated), c.kinds.back() == K::offer);
        std::vector<K> kinds;
        for (const auto& line : headerLines(c.sensor, !c.sensor, "Debian 12", AppLocalizations::english(),
                                            offersSimulatedSensors(c.sensor, c.simulated)))
            kinds.push_back(line.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    EXPECT_EQ(headerLines(nullptr, true, "", AppLocalizations::english(), true).back().text,
              "Try the simulated sensors");
    EXPECT_EQ(headerLines(nullptr, true, "", AppLocalizations::chinese(), true).back().text, "试用模拟传感器");
}

TEST(SensorStatusHeaderState, TheUserIsToldWhatAddingTheSimulatedSensorsDid)
{
    const auto& en = AppLocalizations::english();
    const auto& zh = AppLocalizations::chinese();
    // The count does not appear in the text. It only separates a set with devices (3) from an
    // empty one (0).
    EXPECT_EQ(simulatedSensorsAddedText(3, en), "The simulated sensors are added for this run");
    EXPECT_EQ(simulatedSensorsAddedText(3, zh), "已为本次运行加入模拟传感器");
    EXPECT_EQ(simulatedSensorsAddedText(0, en),
              "The simulated sensors are added for this run, but their set holds no device");
    EXPECT_EQ(simulatedSensorsAddedText(0, zh), "已为本次运行加入模拟传感器，但其中没有设备");
    const std::runtime_error failure("no device file");
    EXPECT_EQ(simulatedSensorsFailedText(failure, en), "The simulated sensors could not be added: no device file.");
    // rfind with position 0 can match only at the start, so this checks the opening words and
    // leaves the rest of the Chinese message open.
    EXPECT_EQ(simulatedSensorsFailedText(failure, zh).rfind("无法加入模拟传感器", 0), 0u);
}

TEST(SensorStatusHeaderState, ChoosesTheOnlyPossibleDeviceOrOffersEveryDeviceSensorsFirst)
{
    const auto acc = sensorOf(DeviceType::Sensor, {48000}, "acc");
    // A conditioner counts as a sensor here, so together with acc it makes the choice ambiguous.
    const auto acc2 = sensorOf(DeviceType::Conditioner, {48000}, "acc2");
    const auto mic = sensorOf(DeviceType::Mic, {48000}, "mic");
    const auto mic2 = sensorOf(DeviceType::Mic, {48000}, "mic2");
    struct Case {
        const char* name;
        std::vector<SensorPtr> listed;
        SensorPtr select;
        std::vector<SensorPtr> offer;
    };
    // In these rows a device is either selected or offered, never both. Offers put sensors before
    // microphones and keep the listed order within each group: mic, acc, mic2, acc2 becomes acc,
    // acc2, mic, mic2.
    const std::vector<Case> cases{
        {"nothing", {}, nullptr, {}},
        {"one microphone", {mic}, mic, {}},
        {"one sensor among microphones", {mic, acc, mic2}, acc, {}},
        {"two sensors and a microphone", {acc, mic, acc2}, nullptr, {acc, acc2, mic}},
        {"microphones listed first", {mic, acc, mic2, acc2}, nullptr, {acc, acc2, mic, mic2}},
        {"microphones only", {mic, mic2}, nullptr, {mic, mic2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = chooseSensorAmong(c.listed);
        EXPECT_EQ(choice.select, c.select);
        EXPECT_EQ(choice.offer, c.offer);
    }
}

} // namespace
} // namespace sonvarex::ui
