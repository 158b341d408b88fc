#pragma once
// A stored USB device that delivers samples, its inputs and their sensitivities, with the JSON forms
// kept in sensors.json and records.json, the copies, the names and the effective sensitivity.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CalibrationRecord.h"
#include "model/DeviceInfo.h"
#include "model/Enumerations.h"
#include "model/JsonText.h"
#include "model/Transducer.h"

namespace sonvarex {

// count digital counts (scaled to the 24-bit range) stand for value in unit.
struct DigitalSensitivity {
    std::int64_t count = 1;
    double value = 1.0;
    std::string unit;
    CalibrationRecordPtr calibrate;
};

// The sensitivity of an input that has none of its own, as a microphone not yet calibrated or a record
// without a calibration: full scale, 2^23 - 1 counts of 24 bits, reads 1.0 of no unit, so an RMS of 1.0 is
// 0 dBFS.
DigitalSensitivity fullScaleSensitivity();
// The unit values relative to full scale are shown in. Lists and files keep the empty unit of
// fullScaleSensitivity, so their exports and older entries stay as they are.
inline constexpr std::string_view fullScaleUnit = "FS";
// The unit that values of a sensitivity's unit are shown in: the empty unit of full scale as fullScaleUnit,
// any other as it is.
std::string shownUnit(std::string_view unit);

// Linked (transducer set: its values apply) or bare (sens left-units per right-unit).
struct TransducerLink {
    double sens = 1.0;
    std::string left = "V";
    std::string right = "V";
    TransducerPtr transducer;
};

struct InputSensitivity {
    DigitalSensitivity vudorarov;
    std::optional<TransducerLink> transducer;
};

struct InputChannel {
    InputSensitivity sensitivity;
    bool enabled = true;
};

struct Sensor {
    std::string devId;
    std::string name;
    std::string manufacture;
    std::string product;
    std::string sn;
    DeviceType deviceType = DeviceType::None;
    std::int64_t databaseId = 0;
    std::vector<int> freqs;
    std::vector<InputChannel> inputs;
    std::shared_ptr<DeviceInfo> device; // the connected device; never stored
};

// Stores, the device monitor and pages compare sensors by identity.
using SensorPtr = std::shared_ptr<Sensor>;

// JSON forms.
std::string sensorToJson(const Sensor& sensor); // a JSON text, not an object
Json inputChannelToJson(const InputChannel& input);
Json inputSensitivityToJson(const InputSensitivity& sensitivity);
Json digitalSensitivityToJson(const DigitalSensitivity& sensitivity);
Json transducerLinkToJson(const TransducerLink& link);
// Readers raise JsonReadError at the first missing required key, wrong type or value that later
// arithmetic cannot use; what they pass over is noted in the log.
void readSensor(Sensor& sensor, std::string_view text, ReadLog* log = nullptr);
void readInputChannel(InputChannel& input, const Json& object, ReadLog* log = nullptr);
void readInputSensitivity(InputSensitivity& sensitivity, const Json& object, ReadLog* log = nullptr);
void readTransducerLink(TransducerLink& link, const Json& object, ReadLog* log = nullptr);
void readDigitalSensitivity(DigitalSensitivity& sensitivity, const Json& object, ReadLog* log = nullptr);

// Names and texts.
std::string defaultSensorName(const Sensor& sensor);
std::string displayName(const Sensor& sensor);
void setDisplayName(Sensor& sensor, std::string_view text);
std::string sensorKey(const Sensor& sensor);
std::string sensitivityText(const DigitalSensitivity& sensitivity);
std::string effectiveSensitivityText(const InputSensitivity& sensitivity);
std::string transducerLinkText(const TransducerLink& link);

// Copies and resets.
void copySensor(Sensor& target, const Sensor& source);
void resetSensor(Sensor& sensor);
InputChannel copyInputChannel(const InputChannel& input);
InputSensitivity copyInputSensitivity(const InputSensitivity& sensitivity);
DigitalSensitivity copyDigitalSensitivity(const DigitalSensitivity& sensitivity);
TransducerLink copyTransducerLink(const TransducerLink& link);
void initInputChannel(InputChannel& input);

// Effective sensitivity; a unit conversion error passes to the caller.
DigitalSensitivity effectiveSensitivity(const InputSensitivity& sensitivity);
double effectiveSensitivityValue(const InputSensitivity& sensitivity);
std::string effectiveSensitivityUnit(const InputSensitivity& sensitivity);
TransducerLink recordTransducerLink(const InputSensitivity& sensitivity);

// Input selections.
int enabledInputCount(const Sensor& sensor);
std::vector<int> enabledChannelIndexes(const Sensor& sensor);
// Entries of a per-input list whose input is enabled; empty when the list does not match the inputs.
template <class T>
std::vector<T> enabledChains(const Sensor& sensor, const std::vector<T>& perInput)
{
    std::vector<T> chosen;
    if (perInput.size() != sensor.inputs.size())
        return chosen;
    for (std::size_t i = 0; i < perInput.size(); ++i)
        if (sensor.inputs[i].enabled)
            chosen.push_back(perInput[i]);
    return chosen;
}
// For a conditioner, the linked transducer (or none) of each input; empty for other device types.
std::vector<TransducerPtr> conditionerTransducers(const Sensor& sensor);

} // namespace sonvarex
