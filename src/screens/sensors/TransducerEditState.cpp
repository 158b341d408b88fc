/*
 * Keeps the edited values of one transducer apart from the stored object and moves them between
 * the two. loadFields fills the fields, the setters change them and mark them modified, and save
 * builds a complete transducer from them for the store. Only a written save reloads the fields and
 * clears the mark, so a failed one can be repeated. The measure type is not stored; it is worked
 * out from the measure unit through the table below.
 */
#include "screens/sensors/TransducerEditState.h"

#include <algorithm>
#include <stdexcept>

#include "model/UnitRegistry.h"
#include "storage/TransducerStore.h"

namespace sonvarex {

namespace {

// Ties a measure type to its default unit and to the registry's name for its quantity; a null
// quantity means the row is never found by unit.
struct MeasureTypeRow {
    TransducerMeasureType type;
    const char* unit;
    const char* quantity;
};

// The order here is also the order in which measureTypeChoices offers the types. A new type needs
// a row, or it is neither offered nor recognized from its unit.
constexpr MeasureTypeRow measureTypeRows[] = {
    {TransducerMeasureType::accelerate, "m/s^2", "acceleration"}, {TransducerMeasureType::velocity, "m/s", "velocity"},
    {TransducerMeasureType::displacement, "m", "displacement"},   {TransducerMeasureType::force, "N", "force"},
    {TransducerMeasureType::pressure, "Pa", "pressure"},          {TransducerMeasureType::voltage, "mV", nullptr},
};

} // namespace

// Looks up the unit's quantity and finds the row with the same one: a unit the registry lists
// under "force" gives force, whichever unit of force it is. An unknown unit, or a quantity without
// a row, gives voltage, which is why the voltage row needs no quantity.
TransducerMeasureType measureTypeOfUnit(std::string_view unit)
{
    const auto def = unitByName(unitRegistry(), unit);
    if (!def)
        return TransducerMeasureType::voltage;
    for (const auto& row : measureTypeRows)
        if (row.quantity && def->quantity == row.quantity)
            return row.type;
    return TransducerMeasureType::voltage;
}

// An unknown unit gives an empty list, leaving its row on the page without choices. Otherwise the
// names come in the registry's order and cover the whole quantity.
std::vector<std::string> unitsOfSameQuantity(std::string_view unit)
{
    std::vector<std::string> names;
    const auto def = unitByName(unitRegistry(), unit);
    if (!def)
        return names;
    if (const auto units = unitsOf(unitRegistry(), def->quantity))
        for (const auto& u : *units)
            names.push_back(u.name);
    return names;
}

std::string defaultMeasureUnit(TransducerMeasureType type)
{
    for (const auto& row : measureTypeRows)
        if (row.type == type)
            return row.unit;
    return "mV";
}

std::vector<TransducerMeasureType> measureTypeChoices()
{
    std::vector<TransducerMeasureType> types;
    for (const auto& row : measureTypeRows)
        types.push_back(row.type);
    return types;
}

void setTransducerName(Transducer& transducer, const std::string& name)
{
    // An empty name means "use the default". If the default is "A1" and the user leaves "A1" in
    // the field, an empty string is stored, so the shown name keeps following the data it is made
    // from.
    transducer.name = name == defaultTransducerName(transducer) ? std::string() : name;
}

TransducerEditState::TransducerEditState(TransducerPtr transducer, std::shared_ptr<TransducerStore> store)
    : transducer_(transducer ? std::move(transducer) : std::make_shared<Transducer>()), store(std::move(store))
{
    // The parameter of the same name has already been moved from, so the check has to name the
    // member.
    if (!this->store)
        throw std::invalid_argument("the transducer editor needs a store");
    loadFields();
}

void TransducerEditState::loadFields()
{
    const Transducer& t = *transducer_;
    // The default name is put into the field as ordinary text; save therefore has to recognize it
    // again through setTransducerName.
    fields_.name = t.name.empty() ? defaultTransducerName(t) : t.name;
    fields_.manufacturer = t.manu;
    fields_.model = t.model;
    fields_.serialNumber = t.sn;
    fields_.mark = t.mark;
    fields_.inputUnit = t.input;
    fields_.measureUnit = t.measure;
    fields_.inputMode = TransducerInputMode::voltage;
    fields_.measureType = measureTypeOfUnit(t.measure);
    fields_.sensitivity = t.sensitivity;
    fields_.calibration = t.calibrate;
    // Comes with every reload, both at construction and after a successful save, since the fields
    // now equal the transducer.
    modified_ = false;
}

void TransducerEditState::setText(TransducerTextField field, const std::string& text)
{
    switch (field) {
    case TransducerTextField::name:
        fields_.name = text;
        break;
    case TransducerTextField::manufacturer:
        fields_.manufacturer = text;
        break;
    case TransducerTextField::model:
        fields_.model = text;
        break;
    case TransducerTextField::serialNumber:
        fields_.serialNumber = text;
        break;
    case TransducerTextField::mark:
        fields_.mark = text;
        break;
    }
    markModified();
}

void TransducerEditState::setSensitivity(double value)
{
    fields_.sensitivity = value;
    markModified();
}

bool TransducerEditState::chooseMeasureType(TransducerMeasureType type)
{
    // Picking the current type again must not reset the unit: with pressure shown in a unit other
    // than "Pa", that unit stays. Changing from force to pressure does replace it with "Pa".
    if (type == fields_.measureType)
        return false;
    fields_.measureType = type;
    fields_.measureUnit = defaultMeasureUnit(type);
    markModified();
    return true;
}

void TransducerEditState::setInputUnit(const std::string& unit)
{
    fields_.inputUnit = unit;
    markModified();
}

void TransducerEditState::setMeasureUnit(const std::string& unit)
{
    fields_.measureUnit = unit;
    markModified();
}

void TransducerEditState::deleteCalibration()
{
    fields_.calibration = nullptr;
    markModified();
}

WriteOutcome TransducerEditState::save()
{
    // The fields go into a copy: the transducer the page was opened with, which sensors may link to, takes
    // them from the store once they are written.
    Transducer edited = *transducer_;
    // The default name it compares with is the one of the values held before this save, so a transducer
    // shown by its default name keeps an empty name that follows its new model, serial number and mark.
    setTransducerName(edited, fields_.name);
    edited.manu = fields_.manufacturer;
    edited.model = fields_.model;
    edited.sn = fields_.serialNumber;
    edited.mark = fields_.mark;
    edited.input = fields_.inputUnit;
    edited.measure = fields_.measureUnit;
    edited.sensitivity = fields_.sensitivity;
    edited.calibrate = fields_.calibration;

    WriteOutcome written;
    try {
        // An id of 0 marks a transducer the store has not taken yet, so it is added; any other id
        // updates the existing record.
        if (edited.id == 0) {
            auto added = std::make_shared<Transducer>(std::move(edited));
            written = store->addTransducer(added);
            // The new object takes over only once it is written. After a failure transducer_ is
            // still the unstored one, and the next save tries to add it again.
            if (written)
                transducer_ = std::move(added);
        } else {
            written = store->saveTransducer(edited);
            // Not the store's own object (opened from another list): it follows the saved values.
            if (written && store->findTransducer(edited.id) != transducer_)
                *transducer_ = edited;
        }
    } catch (const std::exception& e) {
        // Exceptions are turned into an outcome, so callers handle a throwing store and a reported
        // write failure in the same way.
        written = WriteOutcome::of(e);
    }
    if (written)
        loadFields();
    return written;
}

WriteOutcome TransducerEditState::deleteTransducer()
{
    // Nothing was stored under such an id, so there is nothing to delete; the default outcome
    // counts as success.
    if (transducer_->id <= 0)
        return {};
    try {
        return store->deleteTransducer(transducer_);
    } catch (const std::exception& e) {
        return WriteOutcome::of(e);
    }
}

} // namespace sonvarex
