/*
 * Keeps the stored sensors and ties the transducers in their inputs to the objects of a
 * TransducerStore. An empty list triggers a load, each sensor being relinked as it is read;
 * saveSensor works on a CatalogueEdit that reaches the store's list after the write. The two
 * stores lean on each other: this one looks transducers up by id, and
 * nextIdAboveSensorsTransducers tells which ids sensors.json still uses.
 */
#include "storage/SensorStore.h"

#include <algorithm>
#include <stdexcept>

#include "model/Console.h"
#include "storage/CatalogueFile.h"

namespace sonvarex {

namespace {

const CatalogueFile<Sensor> sensorsFile("sensors.json", "sensors", &Sensor::databaseId, "databaseId");

} // namespace

SensorStore::SensorStore() : SensorStore(std::make_shared<TransducerStore>()) {}

SensorStore::SensorStore(std::shared_ptr<TransducerStore> transducers) : transducers(std::move(transducers))
{
    // The parameter of the same name has been moved from by now, so the test must look at the
    // member.
    if (!this->transducers)
        throw std::invalid_argument("a sensor store needs a transducer store");
}

const std::vector<SensorPtr>& SensorStore::getSensors()
{
    if (catalogue.entries.empty())
        reloadSensors();
    return catalogue.entries;
}

// The counter is not reset, so a reload that finds no readable list cannot lower it.
bool SensorStore::reloadSensors()
{
    catalogue.entries.clear();
    catalogue.unread.clear();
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
    // A store that never loaded would otherwise write the new sensor over every stored one.
    getSensors();
    CatalogueEdit<Sensor> edit(catalogue);
    auto& entries = edit.entries();
    Sensor values;
    // Defaults first, then the caller's values over them; the other way round the reset would undo
    // the copy.
    resetSensor(values);
    copySensor(values, sensor);
    if (sensor.databaseId != 0) {
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&](const SensorPtr& entry) { return entry->databaseId == sensor.databaseId; });
        if (same == entries.end())
            throw std::runtime_error("Not sensor source found while update");
        edit.update(static_cast<std::size_t>(same - entries.begin()), std::move(values));
        return commit(edit);
    }
    const std::int64_t id = edit.nextId()++;
    values.databaseId = id;
    entries.push_back(std::make_shared<Sensor>(std::move(values)));
    WriteOutcome outcome = commit(edit);
    if (outcome)
        sensor.databaseId = id;
    return outcome;
}

WriteOutcome SensorStore::commit(CatalogueEdit<Sensor>& edit)
{
    return edit.commit(catalogue, [&](const Catalogue<Sensor>& candidate) {
        return sensorsFile.write(candidate, damagedFile, sensorToJson);
    });
}

bool SensorStore::readSensors()
{
    try {
        const bool read = readFile();
        // Reached also when the file is missing: the folder was found, so a later folder failure
        // is said again.
        folderFailureSaid.clear();
        return read;
    } catch (const DataFolderError& e) {
        if (folderFailureSaid != e.what()) {
            folderFailureSaid = e.what();
            consoleLine(std::string("Stored sensors not read: ") + e.what());
        }
        // Only the console line is held back on a repeat; the caller still gets the exception.
        throw;
    }
}

bool SensorStore::readFile()
{
    if (!sensorsFile.exists())
        return false;
    auto content = sensorsFile.read(damagedFile, [&](const Json& element, ReadLog& log) {
        auto sensor = std::make_shared<Sensor>();
        readSensor(*sensor, jsonText(element, "sensors"), &log);
        // Looking up a transducer may itself load the transducer store, in the middle of this
        // read.
        relinkTransducers(*sensor, *transducers);
        return sensor;
    });
    if (!content) {
        // A file that did not read still names the ids it handed out: none of them is handed out again.
        catalogue.nextId = std::max(catalogue.nextId, sensorsFile.nextIdAboveFile());
        return false;
    }
    catalogue = std::move(*content);
    return true;
}

WriteOutcome SensorStore::writeSensors()
{
    return sensorsFile.write(catalogue, damagedFile, sensorToJson);
}

bool relinkTransducers(Sensor& sensor, TransducerStore& transducers)
{
    bool lost = false;
    // The call stands left of the ||, so each input is relinked even after one was found lacking.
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
        // From here the input shares the store's object instead of the one read with the sensor.
        link.transducer = std::move(stored);
        return false;
    }
    return true;
}

std::int64_t nextIdAboveSensorsTransducers()
{
    // The sensors' own ids stand under databaseId, so they are not what this key asks for.
    return sensorsFile.nextIdAboveKeyInFile("id");
}

SensorsPageData loadSensorsPageData(SensorStore& sensorStore, TransducerStore& transducerStore)
{
    SensorsPageData data;
    sensorStore.reloadSensors();
    // Copies the pointers, not the sensors: the page works on the objects the store holds.
    data.sensors = sensorStore.getSensors();
    transducerStore.reloadTransducers();
    data.transducers = transducerStore.getTransducers();
    return data;
}

} // namespace sonvarex
