#include "storage/SensorStore.h"

#include <stdexcept>

#include "storage/CatalogueFile.h"

namespace sonvarex {

namespace {

const CatalogueFile<Sensor> sensorsFile("sensors.json", "sensors", &Sensor::databaseId, "databaseId");

} // namespace

const std::vector<SensorPtr>& SensorStore::getSensors()
{
    if (sensors.empty())
        readSensors();
    return sensors;
}

bool SensorStore::reloadSensors()
{
    sensors.clear();
    return readSensors();
}

SensorPtr SensorStore::findSensor(std::int64_t databaseId)
{
    for (const auto& sensor : getSensors())
        if (sensor->databaseId == databaseId)
            return sensor;
    return nullptr;
}

bool SensorStore::saveSensor(Sensor& sensor)
{
    if (sensor.databaseId != 0) {
        const SensorPtr found = findSensor(sensor.databaseId);
        if (!found)
            throw std::runtime_error("Not sensor source found while update");
        if (found.get() != &sensor)
            copySensor(*found, sensor);
    } else {
        // A store that never loaded would otherwise write the new sensor over every stored one.
        getSensors();
        auto stored = std::make_shared<Sensor>();
        resetSensor(*stored);
        copySensor(*stored, sensor);
        stored->databaseId = nextId;
        sensor.databaseId = nextId;
        sensors.push_back(std::move(stored));
        ++nextId;
    }
    return writeSensors();
}

bool SensorStore::readSensors()
{
    if (!sensorsFile.exists())
        return false;
    TransducerStore transducers;
    bool linksKept = false;
    auto content = sensorsFile.read(damagedFile, [&](const Json& element, ReadLog& log) {
        auto sensor = std::make_shared<Sensor>();
        readSensor(*sensor, jsonText(element, "sensors"), &log);
        // Links dropped because transducers.json is damaged are not the user's choice; keep them.
        if (relinkTransducers(*sensor, transducers) && transducers.damagedFile.isDamaged() && !linksKept) {
            log.skip("the transducer links of an unreadable transducers.json");
            linksKept = true;
        }
        return sensor;
    });
    if (!content)
        return false;
    nextId = content->nextId;
    sensors = std::move(content->entries);
    return true;
}

bool SensorStore::writeSensors()
{
    return sensorsFile.write(sensors, nextId, damagedFile, sensorToJson);
}

bool relinkTransducers(Sensor& sensor, TransducerStore& transducers)
{
    bool lost = false;
    for (auto& input : sensor.inputs)
        lost = relinkInputTransducer(input.sensitivity, transducers) || lost;
    return lost;
}

bool relinkInputTransducer(InputSensitivity& sensitivity, TransducerStore& transducers)
{
    if (!sensitivity.transducer || !sensitivity.transducer->transducer)
        return false;
    TransducerLink& link = *sensitivity.transducer;
    link.transducer = transducers.findTransducer(link.transducer->id);
    return !link.transducer;
}

SensorsPageData loadSensorsPageData(SensorStore& sensorStore, TransducerStore& transducerStore)
{
    SensorsPageData data;
    sensorStore.reloadSensors();
    data.sensors = sensorStore.getSensors();
    transducerStore.reloadTransducers();
    data.transducers = transducerStore.getTransducers();
    return data;
}

} // namespace sonvarex
