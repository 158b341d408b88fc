/*
 * Converts transducers to and from their JSON form and builds the texts that name them. Writing
 * and reading use the same ten keys, so a key changed on one side must change on the other. The
 * label is composed from the other two texts: the stored or default name, then the sensitivity in
 * brackets.
 */
#include "model/Transducer.h"

#include "model/NumberText.h"

namespace sonvarex {

Json transducerToJson(const Transducer& transducer)
{
    Json object;
    object["name"] = transducer.name;
    object["manu"] = transducer.manu;
    object["model"] = transducer.model;
    object["sn"] = transducer.sn;
    object["mark"] = transducer.mark;
    object["sensitivity"] = transducer.sensitivity;
    object["input"] = transducer.input;
    object["measure"] = transducer.measure;
    object["id"] = transducer.id;
    // The key is written even without a calibration, as null.
    object["calibrate"] = transducer.calibrate ? calibrationToJson(*transducer.calibrate) : Json(nullptr);
    return object;
}

void readTransducer(Transducer& transducer, const Json& object, ReadLog* log)
{
    // The reset comes before the checks, so a read that raises leaves defaults and the fields read
    // so far, not the former values.
    transducer = Transducer{};
    jsonObject(object, "transducer");
    transducer.name = readText(object, "name");
    transducer.manu = readText(object, "manu");
    transducer.model = readText(object, "model");
    transducer.sn = readText(object, "sn");
    transducer.mark = readText(object, "mark");
    transducer.sensitivity = readReal(object, "sensitivity");
    transducer.input = readText(object, "input");
    transducer.measure = readText(object, "measure");
    transducer.id = readInt64(object, "id");
    transducer.calibrate =
        readOwnedCalibration(object,
                             {"the calibration of transducer " + std::to_string(transducer.id),
                              "换能器 " + std::to_string(transducer.id) + " 的校准"},
                             log);
}

// Model "A1", serial "22" and mark "x" give "A1-22-x"; the first hyphen stays even when model or
// serial is empty.
std::string defaultTransducerName(const Transducer& transducer)
{
    std::string name = transducer.model + "-" + transducer.sn;
    if (!transducer.mark.empty())
        name += "-" + transducer.mark;
    return name;
}

std::string transducerSensitivityText(const Transducer& transducer)
{
    // A measure with its own slash gets brackets, so "mV" per "m/s" ends in "mV/(m/s)" and not in
    // an ambiguous double division.
    const bool compound = transducer.measure.find('/') != std::string::npos;
    return realText(transducer.sensitivity) + " " + transducer.input + "/"
           + (compound ? "(" + transducer.measure + ")" : transducer.measure);
}

std::string transducerLabel(const Transducer& transducer)
{
    const std::string shown = transducer.name.empty() ? defaultTransducerName(transducer) : transducer.name;
    return shown + " (" + transducerSensitivityText(transducer) + ")";
}

} // namespace sonvarex
