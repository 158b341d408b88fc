#include "engine/device/DeviceIdentity.h"

#include <stdexcept>
#include <vector>

namespace sonvarex {

namespace {

std::string_view trimmedView(std::string_view text)
{
    static constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Character positions over UTF-8: the identity forms count characters, not bytes.
class Characters {
public:
    explicit Characters(std::string_view text) : text(text)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (i == 0 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                starts.push_back(i);
        starts.push_back(text.size());
    }

    std::size_t length() const { return starts.size() - 1; }
    // [a, b) in characters.
    std::string_view range(std::size_t a, std::size_t b) const
    {
        return text.substr(starts[a], starts[b] - starts[a]);
    }

private:
    std::string_view text;
    std::vector<std::size_t> starts;
};

// Decimal digits only; identity fields are zero-padded, never signed or blank.
std::optional<std::int64_t> decimalField(std::string_view field)
{
    if (field.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Where the counts and the date stand in one form: [first, end) of each count, the date's first character.
struct Layout {
    std::size_t count1, count1End, count2, count2End;
    std::optional<std::size_t> date; // year, month and day, two characters each
};

bool readFields(const Characters& chars, const Layout& layout, SensorIdentity& identity)
{
    const auto c1 = decimalField(chars.range(layout.count1, layout.count1End));
    const auto c2 = decimalField(chars.range(layout.count2, layout.count2End));
    if (!c1 || !c2 || *c1 == 0 || *c2 == 0)
        return false;
    identity.count1 = *c1;
    identity.count2 = *c2;
    if (layout.date) {
        const std::size_t d = *layout.date;
        const auto year = decimalField(chars.range(d, d + 2));
        const auto month = decimalField(chars.range(d + 2, d + 4));
        const auto day = decimalField(chars.range(d + 4, d + 6));
        if (!year || !month || !day)
            return false;
        identity.date = CalibrationDate{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
    }
    return true;
}

std::string zeroPadded(std::int64_t value, std::size_t width)
{
    if (value < 0)
        throw std::runtime_error("Counter length is greater than holder");
    std::string digits = std::to_string(value);
    if (digits.size() > width)
        throw std::runtime_error("Counter length is greater than holder");
    return std::string(width - digits.size(), '0') + digits;
}

std::string twoDigits(int value)
{
    const int last = (value < 0 ? -value : value) % 100;
    return std::string(1, static_cast<char>('0' + last / 10)) + static_cast<char>('0' + last % 10);
}

} // namespace

std::optional<SensorIdentity> parseSensorIdentity(std::string_view text)
{
    const Characters chars(trimmedView(text));
    const auto at = [&](std::size_t i) { return chars.range(i, i + 1); };
    const auto conditionerKind = [](std::string_view c) { return c == "2" || c == "3"; };
    SensorIdentity identity;
    switch (chars.length()) {
    case 25:
        if (at(10) != "0")
            return std::nullopt;
        identity.kind = 0;
        identity.serial = std::string(trimmedView(chars.range(0, 10)));
        if (!readFields(chars, Layout{12, 18, 19, 25, std::nullopt}, identity))
            return std::nullopt;
        return identity;
    case 30:
        if (at(7) != "1")
            return std::nullopt;
        identity.kind = 1;
        identity.model = std::string(trimmedView(chars.range(0, 7)));
        identity.serial = std::string(chars.range(8, 14));
        if (!readFields(chars, Layout{14, 19, 19, 24, 24}, identity))
            return std::nullopt;
        return identity;
    case 33:
        if (at(10) != "1")
            return std::nullopt;
        identity.kind = 1;
        identity.serial = std::string(chars.range(11, 17));
        if (trimmedView(chars.range(0, 10)) != identity.serial)
            return std::nullopt;
        if (!readFields(chars, Layout{17, 22, 22, 27, 27}, identity))
            return std::nullopt;
        return identity;
    case 34:
        if (!conditionerKind(at(7)))
            return std::nullopt;
        identity.kind = at(7)[0] - '0';
        identity.model = std::string(trimmedView(chars.range(0, 7)));
        identity.serial = std::string(chars.range(8, 14));
        if (!readFields(chars, Layout{14, 21, 21, 28, 28}, identity))
            return std::nullopt;
        return identity;
    case 37:
        identity.serial = std::string(chars.range(11, 17));
        if (at(10) == "1") {
            identity.kind = 1;
            if (!readFields(chars, Layout{17, 22, 22, 27, 27}, identity))
                return std::nullopt;
            return identity;
        }
        if (conditionerKind(at(10))) {
            identity.kind = at(10)[0] - '0';
            if (!readFields(chars, Layout{17, 24, 24, 31, 31}, identity))
                return std::nullopt;
            return identity;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool applySensorIdentity(DeviceInfo& device, std::string_view text)
{
    const auto identity = parseSensorIdentity(text);
    if (!identity)
        return false;
    const bool conditioner = identity->kind == 2 || identity->kind == 3;
    const std::string unit = identity->kind == 3 ? "mV" : identity->kind == 2 ? "V" : "m/s^2";
    const double value = identity->kind == 3 ? 50.0 : 1.0;
    device.prod = identity->model;
    device.sn = identity->serial;
    device.inputs = {DeviceInput{identity->count1, value, unit}, DeviceInput{identity->count2, value, unit}};
    device.calibrationDate = identity->date;
    device.deviceType = conditioner ? DeviceType::Conditioner : DeviceType::Sensor;
    device.name = device.prod + "-" + device.sn;
    device.identity = identity;
    return true;
}

bool identityFromName(DeviceInfo& device, std::string_view nameView)
{
    // The name may be the device's own, which applying the identity replaces.
    const std::string name(nameView);
    const auto open = name.find('(');
    if (open == std::string::npos)
        return false;
    const auto close = name.find(')', open + 1);
    if (close == std::string::npos)
        return false;
    if (!applySensorIdentity(device, trimmedView(std::string_view(name).substr(open + 1, close - open - 1))))
        return false;
    device.manu = std::string(identityManufacturer);
    return true;
}

bool applyDescribedIdentity(DeviceInfo& device)
{
    if (device.descriptors.size() == 1)
        return applySensorIdentity(device, device.descriptors.front());
    return identityFromName(device, device.name);
}

std::string sensorIdentityText(const SensorIdentity& identity)
{
    // Identity texts are read trimmed, so a blank at either end of the serial would not read back.
    if (Characters(identity.serial).length() != 6 || trimmedView(identity.serial) != identity.serial)
        throw std::runtime_error("Serial Number length is not 6");
    std::string text = identity.serial + "    ";
    const auto dateText = [&] {
        return twoDigits(identity.date.year) + twoDigits(identity.date.month) + twoDigits(identity.date.day);
    };
    switch (identity.kind) {
    case 0:
        return text + "0 " + zeroPadded(identity.count1, 6) + " " + zeroPadded(identity.count2, 6);
    case 1:
        return text + "1" + identity.serial + zeroPadded(identity.count1, 5) + zeroPadded(identity.count2, 5)
               + dateText();
    case 2:
    case 3:
        return text + std::to_string(identity.kind) + identity.serial + zeroPadded(identity.count1, 7)
               + zeroPadded(identity.count2, 7) + dateText();
    default:
        throw std::runtime_error("Identity kind is not 0 to 3");
    }
}

std::string sensorIdentityModel(const Sensor& sensor)
{
    if (sensor.deviceType != DeviceType::Sensor && sensor.deviceType != DeviceType::Conditioner)
        return "";
    if (!sensor.device || !sensor.device->identity)
        return "";
    return sensor.device->identity->model;
}

} // namespace sonvarex
