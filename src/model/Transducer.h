#pragma once
// An analogue transducer of the catalogue, plugged into a signal conditioner's input.

#include <cstdint>
#include <memory>
#include <string>

#include "model/CalibrationRecord.h"
#include "model/JsonText.h"

namespace sonvarex {

struct Transducer {
    std::string name;
    std::string manu;
    std::string model;
    std::string sn;
    std::string mark;
    double sensitivity = 1.0; // input units per measure unit
    std::string input = "mV";
    std::string measure = "mV";
    std::int64_t id = 0; // 0 until the store adds it
    CalibrationRecordPtr calibrate;
};

// Links from sensor inputs share the store's transducer object.
using TransducerPtr = std::shared_ptr<Transducer>;

Json transducerToJson(const Transducer& transducer);
// Raises JsonReadError on a missing or mistyped key; a calibration that does not read is dropped
// (and noted in the log).
void readTransducer(Transducer& transducer, const Json& object, ReadLog* log = nullptr);

std::string defaultTransducerName(const Transducer& transducer);
std::string transducerSensitivityText(const Transducer& transducer);
std::string transducerLabel(const Transducer& transducer);

} // namespace sonvarex
