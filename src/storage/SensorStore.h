#pragma once
// The stored sensors in "sensors.json": loaded whenever the list is empty, read sensor by sensor (one that does
// not read is left out, and every save writes it back as it was), linked to the stored transducers, and
// rewritten as a whole after every save.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Sensor.h"
#include "storage/Catalogue.h"
#include "storage/FileIo.h"
#include "storage/TransducerStore.h"

namespace sonvarex {

class SensorStore {
public:
    // Links the sensors it reads to a transducer store of its own.
    SensorStore();
    // Links them to that store (the session's one).
    explicit SensorStore(std::shared_ptr<TransducerStore> transducers);

    DamagedFileGuard damagedFile; // set when "sensors.json" existed but did not read completely

    // The transducer store the sensors' inputs link to.
    const std::shared_ptr<TransducerStore>& linkedTransducers() const { return transducers; }

    // Each of these raises DataFolderError when the data folder cannot be found.

    // The list, loaded first when it is empty.
    const std::vector<SensorPtr>& getSensors();
    // The list as it is now, without a load.
    const std::vector<SensorPtr>& heldSensors() const { return catalogue.entries; }
    std::int64_t nextId() const { return catalogue.nextId; }
    // The entries of the file that the last read left out.
    const std::vector<UnreadEntry>& unreadEntries() const { return catalogue.unread; }
    // Empties the list and loads the file again; the outcome of the load.
    bool reloadSensors();
    // The first sensor with that databaseId, or none; loads first when the list is empty.
    SensorPtr findSensor(std::int64_t databaseId);
    // Gives the values of the sensor to the stored sensor of the same databaseId, or adds a copy of a new
    // sensor under the next id, which the sensor then carries. The store takes the change only once the file
    // is written: after a failed write the list, the ids and the file are as they were. Written, or why not.
    // Raises std::runtime_error "Not sensor source found while update" for a databaseId the store lacks.
    WriteOutcome saveSensor(Sensor& sensor);
    // True after a load, also one that left sensors out; false, with the list unchanged, when the file is missing
    // or holds no list (nextId then rises above every id the unreadable file still shows). A data folder that
    // cannot be found is said on the console once while it stays so (every device of a scan asks for its
    // stored sensor).
    bool readSensors();
    WriteOutcome writeSensors();

private:
    bool readFile();
    WriteOutcome commit(CatalogueEdit<Sensor>& edit);

    std::shared_ptr<TransducerStore> transducers;
    Catalogue<Sensor> catalogue;
    std::string folderFailureSaid;
};

// Replaces the transducer of each linked input by the store's object of the same id; an input whose
// transducer the store lacks keeps the one it was saved with. Each returns whether a transducer was lacking.
bool relinkTransducers(Sensor& sensor, TransducerStore& transducers);
bool relinkInputTransducer(InputSensitivity& sensitivity, TransducerStore& transducers);

// Above every transducer id that the sensors of sensors.json embed, read loosely; 1 without the file.
std::int64_t nextIdAboveSensorsTransducers();

// What the sensors page shows: both lists, freshly loaded.
struct SensorsPageData {
    std::vector<SensorPtr> sensors;
    std::vector<TransducerPtr> transducers;
};
SensorsPageData loadSensorsPageData(SensorStore& sensorStore, TransducerStore& transducerStore);

} // namespace sonvarex
