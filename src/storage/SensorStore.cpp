#include "storage/SensorStore.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "model/Console.h"
#include "storage/DataFolder.h"
#include "storage/StoreIds.h"

namespace sonvarex {

namespace {

constexpr const char* fileName = "sensors.json";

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
    const auto path = dataFilePath(fileName);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return false;
    try {
        const Json file = decodeJson(readTextFile(path));
        NextIdAfterLoad next(readInt64(file, "nextId"));
        const Json& elements = jsonArray(requireKey(file, "sensors"), "sensors");
        ReadLog log;
        TransducerStore transducers;
        bool linksLost = false;
        std::vector<SensorPtr> list;
        for (const Json& element : elements) {
            auto sensor = std::make_shared<Sensor>();
            readSensor(*sensor, jsonText(element, "sensors"), &log);
            next.seen(sensor->databaseId, "databaseId");
            linksLost = relinkTransducers(*sensor, transducers) || linksLost;
            list.push_back(std::move(sensor));
        }
        // Links dropped because transducers.json is damaged are not the user's choice; keep them.
        if (linksLost && transducers.damagedFile.isDamaged())
            log.skip("the transducer links of an unreadable transducers.json");
        nextId = next.value();
        sensors = std::move(list);
        if (!damagedFile.markIfLossy(log, fileName))
            damagedFile.clear();
        return true;
    } catch (const DataFolderError&) {
        throw;
    } catch (const std::exception& e) {
        damagedFile.markDamaged();
        consoleLine(std::string(fileName) + " not read: " + e.what());
        return false;
    }
}

bool SensorStore::writeSensors()
{
    const auto path = dataFilePath(fileName);
    Json list = Json::array();
    for (const auto& sensor : sensors)
        list.push_back(sensorToJson(*sensor));
    return rewriteJsonFile(path, Json{{"nextId", nextId}, {"sensors", std::move(list)}}, damagedFile);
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
