#pragma once
// The sensors page without its window: both catalogues, read again after every editor closes, and the texts
// of their cards.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/Sensor.h"
#include "model/Transducer.h"

namespace sonvarex {

class SensorStore;
class TransducerStore;

struct CardTexts {
    std::string title; // bold
    std::string second;
    std::string third;
};

// Name (or default name), the identity key, and every input's effective sensitivity joined by "; ".
CardTexts sensorCardTexts(const Sensor& sensor);
// Name (or default name), manufacturer-default name, and the sensitivity.
CardTexts transducerCardTexts(const Transducer& transducer);

class SensorsPageState {
public:
    SensorsPageState(SensorStore& sensors, std::shared_ptr<TransducerStore> transducers);

    // Reads both files again; the lists are the stores' own objects.
    void load();

    SensorStore& sensorStore() { return sensors_; }
    const std::shared_ptr<TransducerStore>& transducerStore() const { return transducers_; }
    const std::vector<SensorPtr>& sensors() const { return sensorList; }
    const std::vector<TransducerPtr>& transducers() const { return transducerList; }

private:
    SensorStore& sensors_;
    std::shared_ptr<TransducerStore> transducers_;
    std::vector<SensorPtr> sensorList;
    std::vector<TransducerPtr> transducerList;
};

} // namespace sonvarex
