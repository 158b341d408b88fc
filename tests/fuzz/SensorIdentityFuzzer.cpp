// The identity text of a sensor's descriptor or name: parseSensorIdentity, applySensorIdentity and
// identityFromName, and the written form that must read again.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/device/DeviceIdentity.h"

namespace sonvarex {
namespace {

std::string identityText(const SensorIdentity& id)
{
    return "model '" + id.model + "' serial '" + id.serial + "' kind " + std::to_string(id.kind) + " counts "
           + std::to_string(id.count1) + "/" + std::to_string(id.count2) + " date " + std::to_string(id.date.year)
           + "-" + std::to_string(id.date.month) + "-" + std::to_string(id.date.day);
}

void checkIdentity(const SensorIdentity& id)
{
    fuzz::check(id.kind >= 0 && id.kind <= 3, "identity kind out of range", identityText(id));
    // Decoding divides by the counts.
    fuzz::check(id.count1 > 0 && id.count2 > 0, "an identity count that is not above 0", identityText(id));
    for (const int field : {id.date.year, id.date.month, id.date.day})
        fuzz::check(field >= 0 && field <= 99, "an identity date field is not two digits", identityText(id));
}

// The written form reads again as the same identity (the model is not written, nor a kind 0 date).
void checkWrittenForm(const SensorIdentity& id)
{
    std::string text;
    try {
        text = sensorIdentityText(id);
    } catch (const std::runtime_error&) {
        return; // the documented refusals: a serial that is not 6 characters, a count too long
    }
    const auto back = parseSensorIdentity(text);
    fuzz::check(back.has_value(), "the written identity does not read", "'" + text + "' of " + identityText(id));
    const bool same = back->serial == id.serial && back->kind == id.kind && back->count1 == id.count1
                      && back->count2 == id.count2
                      && (id.kind == 0 || (back->date.year == id.date.year && back->date.month == id.date.month
                                           && back->date.day == id.date.day));
    fuzz::check(same, "the written identity reads otherwise", "'" + text + "' of " + identityText(id)
                                                                  + " reads as " + identityText(*back));
}

void checkApplied(const DeviceInfo& device, const SensorIdentity& id)
{
    const bool conditioner = id.kind == 2 || id.kind == 3;
    fuzz::check(device.deviceType == (conditioner ? DeviceType::Conditioner : DeviceType::Sensor),
                "the identity's kind gives another device type");
    fuzz::check(device.prod == id.model && device.sn == id.serial && device.name == id.model + "-" + id.serial,
                "the device is not named by its identity");
    fuzz::check(device.inputs.size() == 2 && device.inputs[0].count == id.count1 && device.inputs[1].count == id.count2,
                "the device's inputs are not the identity's counts");
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const std::string text(fuzz::inputText(data, size));
        const auto identity = parseSensorIdentity(text);

        DeviceInfo device;
        device.manu = "Host";
        const bool applied = applySensorIdentity(device, text);
        fuzz::check(applied == identity.has_value(), "applying and parsing disagree on the text");
        if (identity) {
            checkIdentity(*identity);
            checkWrittenForm(*identity);
            checkApplied(device, *identity);
            fuzz::check(device.manu == "Host", "applying an identity changed the manufacturer");
        } else {
            fuzz::check(device.name.empty() && device.inputs.empty() && !device.identity,
                        "a text that is no identity changed the device");
        }

        // The name handed in is the device's own, which applying the identity replaces.
        DeviceInfo named;
        named.name = "(" + text + ")";
        named.manu = "Host";
        const auto inside = parseSensorIdentity(text);
        const bool fromName = identityFromName(named, named.name);
        if (fromName)
            fuzz::check(named.manu == identityManufacturer, "an identity from the name keeps the host's manufacturer");
        else
            fuzz::check(named.manu == "Host" && !named.identity, "a name without an identity changed the device");
        // A ")" in the text ends the identity early; otherwise the name holds exactly this text.
        if (text.find(')') == std::string::npos)
            fuzz::check(fromName == inside.has_value(), "the name's identity and the text's disagree");
    });
}
