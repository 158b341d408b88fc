/*
 * Reads, writes, copies and names a sensor with its input channels, and works out the sensitivity
 * that applies to each input. The JSON functions are nested like the data: sensor, input, input
 * sensitivity, then device sensitivity and transducer link, with each level calling the next. The
 * effective sensitivity is the device's own count and value, scaled by a linked transducer where
 * there is one. A link that holds just bare numbers does not change it.
 */
#include "model/Sensor.h"
#include "model/TextUtilities.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/NumberText.h"
#include "model/UnitRegistry.h"

namespace sonvarex {

namespace {

// A zero or very small divisor gives infinity or NaN. Stopping it here gives an error that names
// the quotient, before the result reaches a cast or a stored record.
double finiteQuotient(double quotient, std::string_view what)
{
    if (!std::isfinite(quotient))
        throw std::runtime_error("The effective sensitivity is not a finite number (" + std::string(what) + ")");
    return quotient;
}

// k of a linked transducer: its sensitivity per device value, the value in the transducer's output unit
// when the device unit is a linear unit of the registry.
double transducerFactor(const DigitalSensitivity& d, const Transducer& t)
{
    // A unit that is unknown or not linear cannot be converted by a factor, so the device value is
    // then used as it stands, as if it were already in the transducer's input unit.
    const auto unit = unitByName(unitRegistry(), d.unit);
    if (!unit || !unit->linear)
        return finiteQuotient(t.sensitivity / d.value, "transducer sensitivity per device value");
    // For a transducer of 100 mV/g and a device value of 1 V, c is 1000 mV and k is 0.1, so a
    // device count of 8388607 becomes 838860.7 counts per g.
    const double c = convertUnit(unitRegistry(), d.unit, t.input, d.value);
    return finiteQuotient(t.sensitivity / c, "transducer sensitivity per converted device value");
}

// Null both when the input has no link and when its link is bare. The pointer is borrowed from the
// link's shared pointer, so use it only while the sensitivity keeps that link.
const Transducer* linkedTransducer(const InputSensitivity& sensitivity)
{
    if (sensitivity.transducer && sensitivity.transducer->transducer)
        return sensitivity.transducer->transducer.get();
    return nullptr;
}

} // namespace

// The device member is left out of the JSON; it belongs to the running program and readSensor does
// not set it.
std::string sensorToJson(const Sensor& sensor)
{
    Json inputs = Json::array();
    for (const auto& input : sensor.inputs)
        inputs.push_back(inputChannelToJson(input));
    Json object;
    object["devId"] = sensor.devId;
    object["name"] = sensor.name;
    object["manufacture"] = sensor.manufacture;
    object["product"] = sensor.product;
    object["sn"] = sensor.sn;
    object["deviceType"] = indexJson(sensor.deviceType);
    object["databaseId"] = sensor.databaseId;
    object["freqs"] = sensor.freqs;
    object["inputs"] = std::move(inputs);
    return encodeJson(object);
}

Json inputChannelToJson(const InputChannel& input)
{
    return Json{{"sensitivity", inputSensitivityToJson(input.sensitivity)}, {"enabled", input.enabled}};
}

Json inputSensitivityToJson(const InputSensitivity& sensitivity)
{
    Json object;
    object["vudorarov"] = digitalSensitivityToJson(sensitivity.vudorarov);
    // Without a link the key is omitted, and a fresh input that is read back then keeps its
    // default link state.
    if (sensitivity.transducer)
        object["transducer"] = transducerLinkToJson(*sensitivity.transducer);
    return object;
}

Json digitalSensitivityToJson(const DigitalSensitivity& sensitivity)
{
    Json object;
    object["count"] = sensitivity.count;
    object["value"] = sensitivity.value;
    object["unit"] = sensitivity.unit;
    object["calibrate"] = sensitivity.calibrate ? calibrationToJson(*sensitivity.calibrate) : Json(nullptr);
    return object;
}

// Both forms sit under the same key. readTransducerLink tells them apart by a "name" key inside,
// so the bare form must never gain one.
Json transducerLinkToJson(const TransducerLink& link)
{
    if (link.transducer)
        return Json{{"transducer", transducerToJson(*link.transducer)}};
    return Json{{"transducer", Json{{"sens", link.sens}, {"left", link.left}, {"right", link.right}}}};
}

void readSensor(Sensor& sensor, std::string_view text, ReadLog* log)
{
    // The reset comes before the text is decoded, so text that does not parse leaves an emptied
    // sensor, and a later error leaves one filled up to the failing key. Read into a temporary
    // sensor if the old contents must survive.
    resetSensor(sensor);
    const Json object = decodeJson(text);
    jsonObject(object, "sensor");
    sensor.devId = readText(object, "devId");
    sensor.name = readText(object, "name");
    sensor.manufacture = readText(object, "manufacture");
    sensor.product = readText(object, "product");
    sensor.sn = readText(object, "sn");
    sensor.deviceType = readIndex<DeviceType>(object, "deviceType");
    sensor.databaseId = readInt64(object, "databaseId");
    for (const Json& rate : jsonArray(requireKey(object, "freqs"), "freqs"))
        sensor.freqs.push_back(jsonInt(rate, "freqs"));
    for (const Json& element : jsonArray(requireKey(object, "inputs"), "inputs")) {
        InputChannel input;
        readInputChannel(input, jsonObject(element, "inputs"), log);
        // The position in the list is the channel number that enabledChannelIndexes returns, so
        // the order must be kept.
        sensor.inputs.push_back(std::move(input));
    }
}

void readInputChannel(InputChannel& input, const Json& object, ReadLog* log)
{
    initInputChannel(input);
    if (hasKey(object, "sensitivity"))
        readInputSensitivity(input.sensitivity, jsonObject(object.at("sensitivity"), "sensitivity"), log);
    if (hasKey(object, "enabled"))
        input.enabled = readBool(object, "enabled");
}

// Reads over what is already there: a missing key leaves that part unchanged, including an
// existing link. readInputChannel resets the input first, so there the defaults show through.
void readInputSensitivity(InputSensitivity& sensitivity, const Json& object, ReadLog* log)
{
    if (hasKey(object, "vudorarov"))
        readDigitalSensitivity(sensitivity.vudorarov, jsonObject(object.at("vudorarov"), "vudorarov"), log);
    if (hasKey(object, "transducer")) {
        // The reader needs a link to write into; an existing one is reused.
        if (!sensitivity.transducer)
            sensitivity.transducer = TransducerLink{};
        readTransducerLink(*sensitivity.transducer, jsonObject(object.at("transducer"), "transducer"), log);
    }
}

void readTransducerLink(TransducerLink& link, const Json& object, ReadLog* log)
{
    if (!hasValue(object, "transducer"))
        return;
    const Json& inner = jsonObject(object.at("transducer"), "transducer");
    if (!hasKey(inner, "name")) {
        // The three fields are read into locals first, so that a missing or wrong one throws
        // before the link has changed.
        const double sens = readReal(inner, "sens");
        std::string left = readText(inner, "left");
        std::string right = readText(inner, "right");
        link.sens = sens;
        link.left = std::move(left);
        link.right = std::move(right);
        return;
    }
    // A new object is filled and then linked, never the old one changed in place: other inputs may
    // share the old transducer, and a failed read leaves the link as it was.
    auto transducer = std::make_shared<Transducer>();
    readTransducer(*transducer, inner, log);
    link.transducer = std::move(transducer);
}

// Missing keys keep the incoming values, and the checks below run on the merged result. A caller
// can therefore make a key required by passing in a value that the checks refuse, as
// readRecordInfo does.
void readDigitalSensitivity(DigitalSensitivity& sensitivity, const Json& object, ReadLog* log)
{
    jsonObject(object, "vudorarov");
    if (hasKey(object, "count"))
        sensitivity.count = readInt64(object, "count");
    if (hasKey(object, "value"))
        sensitivity.value = readReal(object, "value");
    if (hasKey(object, "unit"))
        sensitivity.unit = readText(object, "unit");
    // Samples are divided by the count: below one it gives infinite values or turns them over.
    if (sensitivity.count < 1)
        throw JsonReadError(ReadCause{"count: " + std::to_string(sensitivity.count) + " is below 1",
                                      "count：" + std::to_string(sensitivity.count) + " 小于 1"});
    // The value is a divisor in effectiveSensitivityValue and transducerFactor.
    if (sensitivity.value == 0.0)
        throw JsonReadError(ReadCause{"value: the sensitivity value must not be 0", "value：灵敏度值不能为 0"});
    sensitivity.calibrate = readOwnedCalibration(object, {"the calibration of an input sensitivity", "一个输入灵敏度的校准"}, log);
}

std::string defaultSensorName(const Sensor& sensor)
{
    return sensor.product + "-" + sensor.sn;
}

std::string displayName(const Sensor& sensor)
{
    return sensor.name.empty() ? defaultSensorName(sensor) : sensor.name;
}

// The default name is stored as an empty name, so the shown name goes on following the product and
// serial number. Empty text has the same effect: displayName falls back to the default.
void setDisplayName(Sensor& sensor, std::string_view text)
{
    sensor.name = text == defaultSensorName(sensor) ? std::string() : std::string(text);
}

// The parts are trimmed here but not in defaultSensorName, so stray spaces do not make a different
// key. Empty parts keep their dashes: a sensor with none of the three gives "--".
std::string sensorKey(const Sensor& sensor)
{
    return std::string(trimmedText(sensor.manufacture)) + "-" + std::string(trimmedText(sensor.product)) + "-" +
           std::string(trimmedText(sensor.sn));
}

std::string sensitivityText(const DigitalSensitivity& sensitivity)
{
    return std::to_string(sensitivity.count) + "/" + numberText(sensitivity.value) + " " + sensitivity.unit;
}

// Throws where effectiveSensitivity does, so a caller that shows this text must be ready for a
// runtime_error.
std::string effectiveSensitivityText(const InputSensitivity& sensitivity)
{
    return sensitivityText(effectiveSensitivity(sensitivity));
}

std::string transducerLinkText(const TransducerLink& link)
{
    // A linked transducer takes precedence over the link's own numbers.
    if (const Transducer* t = link.transducer.get())
        return numberText(t->sensitivity) + " " + t->input + "/" + t->measure;
    return numberText(link.sens) + " " + link.left + "/" + link.right;
}

void copySensor(Sensor& target, const Sensor& source)
{
    // The channels are copied before the target is touched, so an exception while copying them
    // leaves it unchanged, and copying a sensor onto itself works.
    std::vector<InputChannel> inputs;
    inputs.reserve(source.inputs.size());
    for (const auto& input : source.inputs)
        inputs.push_back(copyInputChannel(input));
    target.devId = source.devId;
    target.name = source.name;
    target.manufacture = source.manufacture;
    target.product = source.product;
    target.sn = source.sn;
    target.deviceType = source.deviceType;
    target.databaseId = source.databaseId;
    target.device = source.device;
    target.freqs = source.freqs;
    target.inputs = std::move(inputs);
}

// The device member is kept, unlike in copySensor, which takes it over from the source.
void resetSensor(Sensor& sensor)
{
    sensor.devId.clear();
    sensor.name.clear();
    sensor.manufacture.clear();
    sensor.product.clear();
    sensor.sn.clear();
    sensor.deviceType = DeviceType::None;
    sensor.databaseId = 0;
    sensor.freqs = {};
    sensor.inputs = {};
}

InputChannel copyInputChannel(const InputChannel& input)
{
    InputChannel copy;
    copy.enabled = input.enabled;
    copy.sensitivity = copyInputSensitivity(input.sensitivity);
    return copy;
}

InputSensitivity copyInputSensitivity(const InputSensitivity& sensitivity)
{
    InputSensitivity copy;
    copy.vudorarov = copyDigitalSensitivity(sensitivity.vudorarov);
    if (sensitivity.transducer)
        copy.transducer = copyTransducerLink(*sensitivity.transducer);
    return copy;
}

DigitalSensitivity copyDigitalSensitivity(const DigitalSensitivity& sensitivity)
{
    // The copy points to the same calibration object; no second calibration is made.
    return DigitalSensitivity{sensitivity.count, sensitivity.value, sensitivity.unit, sensitivity.calibrate};
}

TransducerLink copyTransducerLink(const TransducerLink& link)
{
    TransducerLink copy;
    copy.transducer = link.transducer;
    return copy;
}

void initInputChannel(InputChannel& input)
{
    input = InputChannel{};
}

// Without a linked transducer this is the device sensitivity with its calibration. With one, the
// result is given per 1.0 of the measured unit and carries no calibration.
DigitalSensitivity effectiveSensitivity(const InputSensitivity& sensitivity)
{
    const DigitalSensitivity& d = sensitivity.vudorarov;
    const Transducer* t = linkedTransducer(sensitivity);
    if (!t)
        return d;
    // The fraction is cut off, so 838860.7 becomes 838860. The factor is finite, but its product
    // with the count can still overflow to infinity; the range check below refuses that too,
    // because casting such a double to an integer is undefined.
    const double counts = std::trunc(transducerFactor(d, *t) * static_cast<double>(d.count));
    // 2^63 itself does not fit; the truncated count must.
    if (!(std::fabs(counts) < 9223372036854775808.0))
        throw std::runtime_error("The effective sensitivity is out of range: " + realText(counts) + " counts");
    return DigitalSensitivity{static_cast<std::int64_t>(counts), 1.0, t->measure, nullptr};
}

// The same quantity as effectiveSensitivity, reduced to counts per one unit but not truncated:
// 838860.7 stays as it is. Use this one for calculation where the lost fraction would matter.
double effectiveSensitivityValue(const InputSensitivity& sensitivity)
{
    const DigitalSensitivity& d = sensitivity.vudorarov;
    if (const Transducer* t = linkedTransducer(sensitivity))
        return finiteQuotient(transducerFactor(d, *t) * static_cast<double>(d.count), "counts per measured unit");
    return finiteQuotient(static_cast<double>(d.count) / d.value, "counts per device value");
}

// Chooses by the same test as effectiveSensitivityValue, so that number and unit belong together;
// change both or neither.
std::string effectiveSensitivityUnit(const InputSensitivity& sensitivity)
{
    if (const Transducer* t = linkedTransducer(sensitivity))
        return t->measure;
    return sensitivity.vudorarov.unit;
}

DigitalSensitivity fullScaleSensitivity()
{
    // 8388607 is 2^23 - 1, so a sample of that size divided by the count comes out as 1.0.
    return DigitalSensitivity{8388607, 1.0, "", nullptr};
}

std::string shownUnit(std::string_view unit)
{
    return std::string(unit.empty() ? fullScaleUnit : unit);
}

// Stores the result as plain numbers and not as a reference, so later edits to the transducer do
// not reach the record. It has the form that readRecordInfo derives for entries without links, and
// it throws when the sensitivity is not finite.
TransducerLink recordTransducerLink(const InputSensitivity& sensitivity)
{
    TransducerLink link;
    link.sens = effectiveSensitivityValue(sensitivity);
    link.left = "";
    link.right = effectiveSensitivityUnit(sensitivity);
    return link;
}

int enabledInputCount(const Sensor& sensor)
{
    int count = 0;
    for (const auto& input : sensor.inputs)
        if (input.enabled)
            ++count;
    return count;
}

// Indexes are zero-based and ascending: inputs on, off, on give {0, 2}. The size equals
// enabledInputCount.
std::vector<int> enabledChannelIndexes(const Sensor& sensor)
{
    std::vector<int> indexes;
    for (std::size_t i = 0; i < sensor.inputs.size(); ++i)
        if (sensor.inputs[i].enabled)
            indexes.push_back(static_cast<int>(i));
    return indexes;
}

std::vector<TransducerPtr> conditionerTransducers(const Sensor& sensor)
{
    std::vector<TransducerPtr> transducers;
    if (sensor.deviceType != DeviceType::Conditioner)
        return transducers;
    // Disabled inputs are included, so entry i belongs to input i. A missing link is an error, but
    // a bare link adds a null pointer, which the caller must check for.
    for (std::size_t i = 0; i < sensor.inputs.size(); ++i) {
        const auto& link = sensor.inputs[i].sensitivity.transducer;
        if (!link)
            throw std::logic_error("Conditioner input " + std::to_string(i) + " has no transducer link");
        transducers.push_back(link->transducer);
    }
    return transducers;
}

} // namespace sonvarex
