/*
 * Collects a sensor's edits in a working copy and writes them in save(). The editing methods
 * change the copy and set modified_, and those taking an index ignore one out of range. The sensor
 * the page was opened with changes only after the store has accepted the new data. Deleted
 * transducer calibrations are queued by id and written through the transducer store in the same
 * save(). modified_ is cleared only when both parts succeeded, so a failed save can be repeated.
 */
#include "screens/sensors/SensorEditState.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex {

bool restoreDefaultSensitivity(Sensor& sensor, std::size_t index)
{
    // Device inputs and sensor inputs are paired by position, which makes sense only with equal
    // counts.
    if (index >= sensor.inputs.size() || !sensor.device || sensor.device->inputs.size() != sensor.inputs.size())
        return false;
    const DeviceInput& own = sensor.device->inputs[index];
    DigitalSensitivity& sensitivity = sensor.inputs[index].sensitivity.vudorarov;
    sensitivity.count = own.count;
    sensitivity.value = own.value;
    sensitivity.unit = own.unit;
    return true;
}

SensorEditState::SensorEditState(SensorStore& store, SensorPtr edited, std::shared_ptr<TransducerStore> transducers)
    : store(store), edited(std::move(edited)), transducers(std::move(transducers))
{
    // this-> is needed: the plain name means the parameter, which is empty after the move.
    if (!this->transducers)
        throw std::invalid_argument("the sensor editor needs a transducer store");
    // Gives the copy a defined content even when there is no sensor to copy from.
    resetSensor(copy);
    if (this->edited)
        copySensor(copy, *this->edited);
}

bool SensorEditState::editable() const
{
    return edited && edited->deviceType != DeviceType::Mic;
}

InputChannel* SensorEditState::input(std::size_t index)
{
    return index < copy.inputs.size() ? &copy.inputs[index] : nullptr;
}

const InputChannel* SensorEditState::input(std::size_t index) const
{
    return index < copy.inputs.size() ? &copy.inputs[index] : nullptr;
}

void SensorEditState::setName(const std::string& text)
{
    setDisplayName(copy, text);
    modified_ = true;
}

void SensorEditState::setInputEnabled(std::size_t index, bool enabled)
{
    if (InputChannel* channel = input(index)) {
        channel->enabled = enabled;
        modified_ = true;
    }
}

bool SensorEditState::canResetToDefault(std::size_t index) const
{
    const InputChannel* channel = input(index);
    // Without matching device inputs there is no default to offer, though deleteInputCalibration()
    // can still remove the calibration.
    return channel && channel->sensitivity.vudorarov.calibrate && edited && edited->device &&
           edited->device->inputs.size() == edited->inputs.size();
}

void SensorEditState::resetInputToDefault(std::size_t index)
{
    InputChannel* channel = input(index);
    if (!channel)
        return;
    channel->sensitivity.vudorarov.calibrate = nullptr;
    // The result is ignored, since losing the calibration is an edit even if no default could be
    // restored.
    restoreDefaultSensitivity(copy, index);
    modified_ = true;
}

void SensorEditState::deleteInputCalibration(std::size_t index)
{
    // The same steps: a sensor without device information keeps its current count, value and unit.
    resetInputToDefault(index);
}

void SensorEditState::deleteTransducerCalibration(std::size_t index)
{
    InputChannel* channel = input(index);
    const TransducerPtr transducer = linkedTransducer(index);
    if (!transducer || !transducer->calibrate)
        return;
    // The shared transducer keeps its record until the save writes its loss: the copy links an own one.
    auto without = std::make_shared<Transducer>(*transducer);
    without->calibrate = nullptr;
    // Neither channel nor its transducer holder needs a check: linkedTransducer() returned
    // non-null, which proves both exist.
    channel->sensitivity.transducer->transducer = without;
    // save() looks the stored transducer up by id, so one with id 0 is not queued.
    if (without->id != 0)
        droppedTransducerCalibrations.push_back(without->id);
    modified_ = true;
}

TransducerPtr SensorEditState::linkedTransducer(std::size_t index) const
{
    const InputChannel* channel = input(index);
    if (!channel || !channel->sensitivity.transducer)
        return nullptr;
    return channel->sensitivity.transducer->transducer;
}

void SensorEditState::linkTransducer(std::size_t index, const TransducerPtr& transducer)
{
    InputChannel* channel = input(index);
    if (!channel)
        return;
    if (!channel->sensitivity.transducer)
        channel->sensitivity.transducer.emplace();
    channel->sensitivity.transducer->transducer = transducer;
    modified_ = true;
}

void SensorEditState::unlinkTransducer(std::size_t index)
{
    InputChannel* channel = input(index);
    if (!channel)
        return;
    // The holder stays and just its pointer is cleared; linkedTransducer() returns null with or
    // without a holder.
    if (channel->sensitivity.transducer)
        channel->sensitivity.transducer->transducer = nullptr;
    modified_ = true;
}

std::vector<TransducerPtr> SensorEditState::transducerChoices()
{
    transducers->reloadTransducers();
    return transducers->getTransducers();
}

SensorSaveOutcome SensorEditState::save()
{
    lastWrite = {};
    if (!modified_)
        return SensorSaveOutcome::nothingChanged;
    if (!edited)
        return SensorSaveOutcome::failed;
    // The store takes the copy only once written; the sensor the page was opened with follows it then.
    Sensor candidate;
    resetSensor(candidate);
    copySensor(candidate, copy);
    candidate.databaseId = edited->databaseId;
    try {
        lastWrite = store.saveSensor(candidate);
    } catch (const std::exception& e) {
        lastWrite = WriteOutcome::of(e);
    }
    if (lastWrite) {
        copySensor(*edited, candidate);
        copy.databaseId = candidate.databaseId;
    }

    // The transducers file holds the transducers' calibrations: their loss is written by its own store.
    // A transducer no longer listed there has taken its calibration with it.
    if (!droppedTransducerCalibrations.empty()) {
        // This part runs even after a failed sensor write.
        WriteOutcome transducersWritten;
        try {
            std::vector<std::int64_t> left;
            for (const std::int64_t id : droppedTransducerCalibrations) {
                const TransducerPtr owner = transducers->findTransducer(id);
                if (!owner || !owner->calibrate)
                    continue;
                Transducer without = *owner;
                without.calibrate = nullptr;
                if (const WriteOutcome written = transducers->saveTransducer(without); !written) {
                    transducersWritten = written;
                    // With ids 4 and 7 queued and only 7 failing, left becomes {7} and the next
                    // save tries 7 alone.
                    left.push_back(id);
                }
            }
            // Not reached after an exception: the full queue then stays, and a repeated save skips
            // the transducers it finds without a calibration.
            droppedTransducerCalibrations = std::move(left);
        } catch (const std::exception& e) {
            transducersWritten = WriteOutcome::of(e);
        }
        // A failure of the sensor write takes precedence over one of the transducers.
        if (lastWrite && !transducersWritten)
            lastWrite = transducersWritten;
    }
    if (!lastWrite)
        return SensorSaveOutcome::failed;
    // Clearing it earlier would make a repeated save answer nothingChanged.
    modified_ = false;
    return SensorSaveOutcome::saved;
}

} // namespace sonvarex
