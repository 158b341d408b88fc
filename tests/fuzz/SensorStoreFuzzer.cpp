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

std::string catalogueText(const SensorStore& store)
{
    Json list = Json::array();
    for (const auto& sensor : store.sensors)
        list.push_back(sensorToJson(*sensor));
    return encodeJson(Json{{"nextId", store.nextId}, {"sensors", std::move(list)}});
}

void checkValues(const SensorStore& store)
{
    std::vector<std::int64_t> ids;
    for (const auto& sensor : store.sensors) {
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
    fuzz::checkNextId(store.nextId, ids);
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
        if (!store.readSensors()) {
            fuzz::check(store.sensors.empty(), "a failed read changed the store");
            fuzz::checkFailedRead(store.damagedFile, "sensors.json", bytes);
            return;
        }
        checkValues(store);
        const std::string loaded = catalogueText(store);
        const bool lossy = fuzz::readInPart(store.damagedFile);
        fuzz::check(store.writeSensors(), "the sensors read do not save");
        fuzz::checkKeptOriginal(lossy, "sensors.json", bytes);

        SensorStore again;
        fuzz::check(again.readSensors(), "the saved sensors do not read");
        fuzz::check(!again.damagedFile.isDamaged(), "the saved sensors read in part");
        fuzz::check(catalogueText(again) == loaded, "the saved sensors read back otherwise", loaded);
    });
}
