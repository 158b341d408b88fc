// sensors.json as the sensor store reads it, beside a fixed transducer catalogue that links resolve into.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/SensorStore.h"

namespace sonvarex {
namespace {

// Links to id 7 find it; links to any other id keep the transducer they were saved with.
constexpr const char* transducers =
    R"({"nextId":8,"transducers":[{"name":"T","manu":"PZ","model":"A10","sn":"55","mark":"","sensitivity":10.2,)"
    R"("input":"mV","measure":"m/s^2","id":7,"calibrate":null}]})";

const fuzz::StoreFile<SensorStore> sensorsFile{
    "sensors.json",
    "sensors",
    [](SensorStore& store) { return store.readSensors(); },
    [](SensorStore& store) { return store.writeSensors(); },
    [](const SensorStore& store) { return fuzz::catalogueText(store.nextId(), "sensors", store.heldSensors(), sensorToJson); },
    [](const SensorStore& store) { return &store.damagedFile; },
    false,
    [](const SensorStore& store) { return &store.unreadEntries(); },
    "sensors",
};

void checkValues(const SensorStore& store)
{
    std::vector<std::int64_t> ids;
    for (const auto& sensor : store.heldSensors()) {
        ids.push_back(sensor->databaseId);
        // What was read passes the reader once more, unchanged.
        const std::string text = sensorToJson(*sensor);
        Sensor again;
        readSensor(again, text);
        fuzz::check(sensorToJson(again) == text, "a read sensor does not read back as itself", text);
        for (const auto& input : sensor->inputs) {
            const auto& link = input.sensitivity.transducer;
            // The catalogue's one transducer is the one its id finds, whatever the sensor embedded.
            if (link && link->transducer && link->transducer->id == 7)
                fuzz::check(link->transducer->name == "T" && link->transducer->sensitivity == 10.2,
                            "an input of id 7 is not linked to the catalogue's transducer");
        }
    }
    fuzz::checkNextId(store.nextId(), ids);
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto bytes = fuzz::inputText(data, size);
        fuzz::startInput();
        fuzz::writeDataFile("transducers.json", transducers);
        fuzz::writeDataFile("sensors.json", bytes);

        SensorStore store;
        if (!sensorsFile.read(store)) {
            fuzz::check(store.heldSensors().empty(), "a failed read changed the store");
            fuzz::check(store.unreadEntries().empty(), "a file that did not read left entries out");
            fuzz::checkFailedRead(store.damagedFile, "sensors.json", bytes);
            return;
        }
        checkValues(store);
        fuzz::checkSaveReadsBack(sensorsFile, store, bytes, fuzz::readInPart(store.damagedFile));
    });
}
