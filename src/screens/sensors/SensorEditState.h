#pragma once
// The sensor editor without its window: a working copy of the sensor that the controls change, and "Save",
// which hands it to the store and, once written, copies it back. A transducer calibration deleted here is
// written by the transducers' own store, which holds the transducers' calibrations.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Sensor.h"
#include "storage/FileIo.h"

namespace sonvarex {

class SensorStore;
class TransducerStore;

// Gives the input at index the device's own count, value and unit when the sensor carries device information
// with as many inputs as it has; whether it did. The calibration record and the transducer link stay.
bool restoreDefaultSensitivity(Sensor& sensor, std::size_t index);

enum class SensorSaveOutcome { nothingChanged, saved, failed };

class SensorEditState {
public:
    // edited may be null (a page without a sensor); transducers is the catalogue the chooser lists and through
    // which deleted transducer calibrations are written.
    SensorEditState(SensorStore& store, SensorPtr edited, std::shared_ptr<TransducerStore> transducers);

    const SensorPtr& editedSensor() const { return edited; }
    const Sensor& workingCopy() const { return copy; }
    bool existing() const { return edited != nullptr; }
    bool modified() const { return modified_; }
    // False for a microphone and without a sensor.
    bool editable() const;
    bool hasChannelSection() const { return editable(); }
    // The name field's text: the stored name, or the default name when it is empty.
    std::string nameText() const { return displayName(copy); }

    void setName(const std::string& text);
    void setInputEnabled(std::size_t index, bool enabled);
    // Whether "Reset to Default" is offered for the input: it has a calibration and the edited sensor's device
    // information lists exactly its inputs.
    bool canResetToDefault(std::size_t index) const;
    void resetInputToDefault(std::size_t index);
    // The result page confirmed the deletion of the input's own calibration.
    void deleteInputCalibration(std::size_t index);
    // The result page confirmed the deletion of the linked transducer's calibration: the working copy links a
    // transducer without it; the shared transducer loses it when the save has written that.
    void deleteTransducerCalibration(std::size_t index);
    // The transducer linked to the input, or none.
    TransducerPtr linkedTransducer(std::size_t index) const;
    void linkTransducer(std::size_t index, const TransducerPtr& transducer);
    void unlinkTransducer(std::size_t index);
    // The catalogue, read from its file again.
    std::vector<TransducerPtr> transducerChoices();
    const std::shared_ptr<TransducerStore>& transducerStore() const { return transducers; }

    // Failed when either file could not be written or the store does not hold the sensor any more; the edits
    // then stay marked as unsaved, the store and the shared sensor as they were, and saveFailure says why.
    SensorSaveOutcome save();
    // The cause of the last failed save; none without one (or without a sensor to save).
    const std::exception* saveFailure() const { return lastWrite.written() ? nullptr : &lastWrite.failure(); }

private:
    InputChannel* input(std::size_t index);
    const InputChannel* input(std::size_t index) const;

    SensorStore& store;
    SensorPtr edited;
    std::shared_ptr<TransducerStore> transducers;
    Sensor copy;
    bool modified_ = false;
    WriteOutcome lastWrite;
    std::vector<std::int64_t> droppedTransducerCalibrations; // transducer ids
};

} // namespace sonvarex
