#include "storage/SensorStore.h"

#include <algorithm>
#include <stdexcept>

#include "model/Console.h"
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

WriteOutcome SensorStore::saveSensor(Sensor& sensor)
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
    try {
        const bool read = readFile();
        folderFailureSaid.clear();
        return read;
    } catch (const DataFolderError& e) {
        if (folderFailureSaid != e.what()) {
            folderFailureSaid = e.what();
            consoleLine(std::string("Stored sensors not read: ") + e.what());
        }
        throw;
    }
}

bool SensorStore::readFile()
{
    if (!sensorsFile.exists())
        return false;
    TransducerStore transducers;
    auto content = sensorsFile.read(damagedFile, [&](const Json& element, ReadLog& log) {
        auto sensor = std::make_shared<Sensor>();
        readSensor(*sensor, jsonText(element, "sensors"), &log);
        relinkTransducers(*sensor, transducers);
        return sensor;
    });
    if (!content) {
        // A file that did not read still names the ids it handed out: none of them is handed out again.
        nextId = std::max(nextId, sensorsFile.nextIdAboveFile());
        return false;
    }
    nextId = content->nextId;
    sensors = std::move(content->entries);
    return true;
}

WriteOutcome SensorStore::writeSensors()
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
    // A transducer the store lacks (deleted, or in a file that did not read) stays as it was saved with the
    // input: its id is never handed to another, so the input never binds to a stranger.
    if (TransducerPtr stored = transducers.findTransducer(link.transducer->id)) {
        link.transducer = std::move(stored);
        return false;
    }
    return true;
}

std::int64_t nextIdAboveSensorsTransducers()
{
    return sensorsFile.nextIdAboveKeyInFile("id");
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
