/*
 * Works out the header's text lines for a sensor that may be null, and settles which device of a
 * list becomes current. The functions are free and keep no state, so a caller passes the sensor,
 * the connection flag and the texts anew each time. A null sensor ends the line building early,
 * and a null selection tells the caller to put the ordered offer before the user instead.
 */
#include "screens/measurement/SensorStatusHeaderState.h"

#include <algorithm>

#include "model/FailureCause.h"
#include "model/Transducer.h"

namespace sonvarex::ui {

bool mayNotSupportSensors(const Sensor& sensor)
{
    if (sensor.deviceType == DeviceType::Mic)
        return false;
    // The empty test comes first, so front() is reached only with exactly one rate. Rates of 8000
    // and 48000 give false, 8000 alone gives true.
    return sensor.freqs.empty() || (sensor.freqs.size() == 1 && sensor.freqs.front() == 8000);
}

std::vector<HeaderLine> headerLines(const SensorPtr& sensor, bool disconnected, const std::string& platformVersion,
                                    const AppLocalizations& localizations, bool offerSimulated)
{
    using Kind = HeaderLine::Kind;
    std::vector<HeaderLine> lines;
    // Everything below dereferences the sensor, so the null case has to return here.
    if (!sensor) {
        lines.push_back(
            {Kind::warning, std::string(localized(localizations, "No sensor connected", "未连接任何传感器")) + " on " +
                                platformVersion});
        if (offerSimulated)
            lines.push_back({Kind::offer, trySimulatedSensorsText(localizations)});
        return lines;
    }
    const std::string name = displayName(*sensor);
    if (disconnected) {
        lines.push_back({Kind::warning, name + " (" + std::string(localized(localizations, "Disconnected", "未连接")) + ")"});
    } else {
        lines.push_back({Kind::name, name});
        if (mayNotSupportSensors(*sensor))
            lines.push_back({Kind::unsupported, std::string(localized(localizations,
                                                                      "Your device may not be able to use vudorarovs!",
                                                                      "您的设备可能无法正常使用Quorvix(Vudorarovs)!"))});
    }
    // Runs for a disconnected conditioner too: its inputs stay listed under the warning line.
    if (sensor->deviceType == DeviceType::Conditioner) {
        for (const auto& input : sensor->inputs) {
            // Both the link and the transducer it holds may be null, and either one yields "--",
            // so each input keeps its line.
            const auto& link = input.sensitivity.transducer;
            lines.push_back({Kind::transducer, link && link->transducer ? transducerLabel(*link->transducer) : "--"});
        }
    }
    return lines;
}

bool offersSimulatedSensors(const SensorPtr& current, const SimulatedSensors* simulated)
{
    return !current && simulated && simulated->addable();
}

std::string trySimulatedSensorsText(const AppLocalizations& localizations)
{
    return std::string(localized(localizations, "Try the simulated sensors", "试用模拟传感器"));
}

std::string simulatedSensorsAddedText(std::size_t devices, const AppLocalizations& localizations)
{
    // A device file of the user's may hold none; the offer is gone then, so the user is told.
    return std::string(devices > 0 ? localized(localizations, "The simulated sensors are added for this run",
                                               "已为本次运行加入模拟传感器")
                                   : localized(localizations,
                                               "The simulated sensors are added for this run, but their set holds "
                                               "no device",
                                               "已为本次运行加入模拟传感器，但其中没有设备"));
}

std::string simulatedSensorsFailedText(const std::exception& failure, const AppLocalizations& localizations)
{
    return failureText(localizations,
                       localized(localizations, "The simulated sensors could not be added", "无法加入模拟传感器"),
                       failureCauseText(localizations, failure));
}

SensorChoice chooseSensorAmong(const std::vector<SensorPtr>& sensors)
{
    if (sensors.size() == 1)
        return {sensors.front(), {}};
    const auto isMic = [](const SensorPtr& sensor) { return sensor->deviceType == DeviceType::Mic; };
    // One sensor beside two microphones is selected; two microphones alone are not, and both are
    // offered. An empty list gives a null selection with an empty offer. The entries are
    // dereferenced, so none may be null. A count of exactly one also guarantees that the search
    // below finds an element.
    if (std::count_if(sensors.begin(), sensors.end(), [&](const SensorPtr& s) { return !isMic(s); }) == 1)
        return {*std::find_if_not(sensors.begin(), sensors.end(), isMic), {}};
    return {nullptr, sensorChoiceOrder(sensors)};
}

// Works on its own copy, so the caller's list keeps its order. Microphone A, sensor B, microphone
// C, sensor D become B, D, A, C.
std::vector<SensorPtr> sensorChoiceOrder(std::vector<SensorPtr> sensors)
{
    // Every device is offered, the microphones too (a microphone is calibrated while a sensor stays plugged
    // in); the sensors come first as the likelier choice.
    std::stable_partition(sensors.begin(), sensors.end(),
                          [](const SensorPtr& s) { return s->deviceType != DeviceType::Mic; });
    return sensors;
}

} // namespace sonvarex::ui
