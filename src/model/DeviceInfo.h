#pragma once
// One device as the platform's device plugin reports it; a sensor holds the connected one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Enumerations.h"

namespace sonvarex {

// A device's own sensitivity of one input: count counts per value unit.
struct DeviceInput {
    std::int64_t count = 1;
    double value = 1.0;
    std::string unit;
};

// The date an identity carries; the year as the identity writes it (two digits).
struct CalibrationDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The identity a sensor or conditioner carries in its descriptor or name; kinds 0-1 are sensors,
// 2-3 conditioners.
struct SensorIdentity {
    std::string model;
    std::string serial;
    int kind = 0;
    std::int64_t count1 = 1;
    std::int64_t count2 = 1;
    CalibrationDate date;
};

struct DeviceInfo {
    std::string name;
    std::string manu;
    std::string prod;
    std::string sn;
    std::string id;
    InputType inputType = InputType::Mic;
    DeviceType deviceType = DeviceType::Mic;
    std::string usbId;
    CalibrationDate calibrationDate;
    std::string addr;
    std::vector<std::string> descriptors;
    std::vector<int> freqs;
    std::vector<int> formats;
    std::vector<DeviceInput> inputs;
    std::optional<SensorIdentity> identity;
};

} // namespace sonvarex
