#pragma once
// The transducer editor without its window: copies of the transducer's fields that the rows change, the
// measure type that steers the measure unit, and the save and delete through the store that owns it.

#include <memory>
#include <string>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/Enumerations.h"
#include "model/Transducer.h"
#include "storage/FileIo.h"

namespace sonvarex {

class TransducerStore;

// The type a unit measures; voltage for units of other quantities and for names the registry lacks.
TransducerMeasureType measureTypeOfUnit(std::string_view unit);
// The names of the units of the unit's quantity in registry order; empty for an unknown unit.
std::vector<std::string> unitsOfSameQuantity(std::string_view unit);
std::string defaultMeasureUnit(TransducerMeasureType type);
// The six types in the order the editor offers them.
std::vector<TransducerMeasureType> measureTypeChoices();
// The name the transducer keeps for an edited name: empty when it equals its current default name.
void setTransducerName(Transducer& transducer, const std::string& name);

struct TransducerFields {
    std::string name;
    std::string manufacturer;
    std::string model;
    std::string serialNumber;
    std::string mark;
    std::string inputUnit;
    std::string measureUnit;
    double sensitivity = 1.0;
    TransducerInputMode inputMode = TransducerInputMode::voltage;
    TransducerMeasureType measureType = TransducerMeasureType::voltage;
    CalibrationRecordPtr calibration;
};

enum class TransducerTextField { name, manufacturer, model, serialNumber, mark };

class TransducerEditState {
public:
    // A new transducer (sensitivity 1, mV per mV, id 0) when none is given.
    TransducerEditState(TransducerPtr transducer, std::shared_ptr<TransducerStore> store);

    const TransducerPtr& transducer() const { return transducer_; }
    const TransducerFields& fields() const { return fields_; }
    bool modified() const { return modified_; }

    void loadFields();
    void setText(TransducerTextField field, const std::string& text);
    void setSensitivity(double value);
    // Whether anything changed: choosing the current type again does nothing.
    bool chooseMeasureType(TransducerMeasureType type);
    void setInputUnit(const std::string& unit);
    void setMeasureUnit(const std::string& unit);
    // The result page confirmed the deletion: the copy drops it, the transducer keeps it until a save.
    void deleteCalibration();

    // Hands a copy of the transducer with the fields to the store (added when it has no id yet); once
    // written, the transducer takes them. Written, or why not (also a data folder that cannot be found). A
    // failed save leaves the transducer and the store as they were, and keeps the edits and the modified flag.
    WriteOutcome save();
    // Removes a stored transducer from its store: written, or why not (written for a new one, which no store
    // holds).
    WriteOutcome deleteTransducer();

private:
    void markModified() { modified_ = true; }

    TransducerPtr transducer_;
    std::shared_ptr<TransducerStore> store;
    TransducerFields fields_;
    bool modified_ = false;
};

} // namespace sonvarex
