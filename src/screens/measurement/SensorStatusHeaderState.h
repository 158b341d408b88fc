#pragma once
// What the sensor header shows and which device it makes current, without a window.

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/Sensor.h"
#include "ui/AppServices.h"

namespace sonvarex::ui {

// False for a microphone; otherwise true when the sensor lists no rate or only 8000 Hz.
bool mayNotSupportSensors(const Sensor& sensor);

struct HeaderLine {
    enum class Kind {
        warning,     // orange, with the warning icon: no sensor, or disconnected
        name,        // the connected sensor's name
        unsupported, // red: the host may not serve this sensor
        transducer,  // one input of a conditioner: its transducer, or "--"
        offer,       // a button: the simulated sensors for this run
    };
    Kind kind;
    std::string text;
    bool operator==(const HeaderLine&) const = default;
};

// The header's lines, top to bottom; offerSimulated: the offer under the warning (offersSimulatedSensors).
std::vector<HeaderLine> headerLines(const SensorPtr& sensor, bool disconnected, const std::string& platformVersion,
                                    const AppLocalizations& localizations, bool offerSimulated = false);

// Whether the simulated sensors are offered, in the header and on a tap of a tile that needs a sensor: no current
// sensor, and a run that can still add them.
bool offersSimulatedSensors(const SensorPtr& current, const SimulatedSensors* simulated);
std::string trySimulatedSensorsText(const AppLocalizations& localizations);
// Once added: devices is how many their set holds.
std::string simulatedSensorsAddedText(std::size_t devices, const AppLocalizations& localizations);
std::string simulatedSensorsFailedText(const std::exception& failure, const AppLocalizations& localizations);

// The device to make current among those listed: the only one, else the only one that is not a microphone.
// When several could be meant, none is chosen and offer holds every device, those that are not microphones
// first, each group in list order.
struct SensorChoice {
    SensorPtr select;
    std::vector<SensorPtr> offer;
};
SensorChoice chooseSensorAmong(const std::vector<SensorPtr>& sensors);

// Every device in the order the choice lists them: those that are not microphones first, each group in list order.
std::vector<SensorPtr> sensorChoiceOrder(std::vector<SensorPtr> sensors);

// Whether the header offers the choice by hand: with one device or none there is nothing to choose.
inline bool offersSensorChoice(std::size_t connectedDevices)
{
    return connectedDevices > 1;
}

} // namespace sonvarex::ui
