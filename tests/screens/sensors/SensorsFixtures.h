#pragma once
// Small catalogue objects of the sensor screen tests: a calibration record, a stored transducer, a
// conditioner with two linked inputs, and a data folder file that cannot be written.

#include <filesystem>
#include <memory>
#include <string>

#include "model/Sensor.h"
#include "model/Transducer.h"
#include "support/TestSupport.h"

namespace sonvarex::testing {

// Two points against a linear reference, taken on 2024-03-05.
inline CalibrationRecordPtr sampleCalibration(const std::string& refUnit = "m/s^2",
                                              SensitivityValue origin = {2.0, "", "m/s^2"})
{
    auto record = std::make_shared<CalibrationRecord>();
    record->time = LocalDateTime{2024, 3, 5, 7, 8, 0};
    record->origin = origin;
    record->refUnit = refUnit;
    record->points = {{159.2, 9.5, 10.0}, {1000.0, 10.5, 10.0}};
    return record;
}

inline TransducerPtr sampleTransducer(std::int64_t id, const std::string& model = "T10")
{
    auto t = std::make_shared<Transducer>();
    t->manu = "Maker";
    t->model = model;
    t->sn = "77";
    t->sensitivity = 100.0;
    t->input = "mV";
    t->measure = "m/s^2";
    t->id = id;
    return t;
}

// A conditioner whose input 1 links transducer; with device information when connected.
inline SensorPtr sampleConditioner(const TransducerPtr& transducer, bool connected)
{
    auto sensor = std::make_shared<Sensor>();
    sensor->manufacture = "Maker";
    sensor->product = "COND";
    sensor->sn = "42";
    sensor->deviceType = DeviceType::Conditioner;
    for (int i = 0; i < 2; ++i) {
        InputChannel input;
        input.sensitivity.vudorarov = DigitalSensitivity{8000, 1.0, "mV", nullptr};
        input.sensitivity.transducer = TransducerLink{};
        sensor->inputs.push_back(input);
    }
    sensor->inputs[0].sensitivity.transducer->transducer = transducer;
    if (connected) {
        sensor->device = std::make_shared<DeviceInfo>();
        sensor->device->inputs = {DeviceInput{1000, 1.0, "mV"}, DeviceInput{2000, 1.0, "mV"}};
    }
    return sensor;
}

// Puts a folder where the data file is, so that its next write fails (the content read before stays).
inline void blockWrites(const TempDataFolder& folder, const std::string& name)
{
    std::filesystem::remove(folder.file(name));
    std::filesystem::create_directories(folder.file(name));
}

} // namespace sonvarex::testing
