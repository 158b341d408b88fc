#pragma once
// The identity text a sensor or conditioner carries in its USB descriptor or name: reading it into a device,
// and writing it back in a form that reads again (the record files keep it).

#include <optional>
#include <string>
#include <string_view>

#include "engine/device/DeviceInfo.h"
#include "model/Sensor.h"

namespace sonvarex {

// The manufacturer of a device whose identity was found in its name. It takes part in matching devices with
// stored sensors, so it must never change.
inline constexpr std::string_view identityManufacturer = "Vudorarov";

// The identity of a text (trimmed first; its length in characters selects the form), or none. A count
// field of 0 is not an identity: decoding divides by the counts.
std::optional<SensorIdentity> parseSensorIdentity(std::string_view text);

// When the text is an identity: the device takes its model, serial, two inputs with its counts, date and
// type, and is named model-serial; manu stays. Returns whether it was one.
bool applySensorIdentity(DeviceInfo& device, std::string_view text);

// Applies the identity between the name's first "(" and the next ")" after it; when it is one, manu becomes
// identityManufacturer. Returns whether it was one.
bool identityFromName(DeviceInfo& device, std::string_view name);

// Looks for the identity where a device carries it: its one descriptor when it has exactly one, else its
// name's parenthesis (identityFromName). Returns whether it found one.
bool applyDescribedIdentity(DeviceInfo& device);

// The identity as a 25-, 33- or 37-character text (the model is not written). Raises std::runtime_error
// "Serial Number length is not 6" (also for a serial with a blank at either end, which would not read back)
// or "Counter length is greater than holder" (also for a negative count), and "Identity kind is not 0 to 3".
std::string sensorIdentityText(const SensorIdentity& identity);

// The identity's model of the device linked to a Sensor or Conditioner, else "".
std::string sensorIdentityModel(const Sensor& sensor);

} // namespace sonvarex
