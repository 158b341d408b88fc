/*
 * Produces the card texts for sensors and transducers and holds the two lists the page draws.
 * Names left empty are replaced by default names at display time, without changing the objects.
 * The lists stay empty until load is called.
 */
#include "screens/sensors/SensorsPageState.h"

#include <exception>
#include <stdexcept>

#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex {

namespace {

// A linked transducer whose numbers give no usable sensitivity must not hide the whole card.
std::string inputSensitivityText(const InputSensitivity& sensitivity)
{
    try {
        return effectiveSensitivityText(sensitivity);
    } catch (const std::exception&) {
        return "--";
    }
}

} // namespace

CardTexts sensorCardTexts(const Sensor& sensor)
{
    CardTexts texts{displayName(sensor), sensorKey(sensor), {}};
    // Inputs keep their order and a failing one keeps its place: with two inputs of which the
    // second throws, the line is the first text followed by "; --". A sensor without inputs gets
    // an empty line.
    for (std::size_t i = 0; i < sensor.inputs.size(); ++i) {
        if (i > 0)
            texts.third += "; ";
        texts.third += inputSensitivityText(sensor.inputs[i].sensitivity);
    }
    return texts;
}

CardTexts transducerCardTexts(const Transducer& transducer)
{
    const std::string shown = defaultTransducerName(transducer);
    return {transducer.name.empty() ? shown : transducer.name, transducer.manu + "-" + shown,
            transducerSensitivityText(transducer)};
}

SensorsPageState::SensorsPageState(SensorStore& sensors, std::shared_ptr<TransducerStore> transducers)
    : sensors_(sensors), transducers_(std::move(transducers))
{
    if (!transducers_)
        throw std::invalid_argument("the sensors page needs a transducer store");
}

void SensorsPageState::load()
{
    // Both catalogues are read before either member is assigned, so an exception cannot leave a
    // new sensor list beside an old transducer list.
    const SensorsPageData data = loadSensorsPageData(sensors_, *transducers_);
    sensorList = data.sensors;
    transducerList = data.transducers;
}

} // namespace sonvarex
