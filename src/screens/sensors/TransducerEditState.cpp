#include "screens/sensors/TransducerEditState.h"

#include <algorithm>
#include <stdexcept>

#include "model/UnitRegistry.h"
#include "storage/TransducerStore.h"

namespace sonvarex {

namespace {

struct MeasureTypeRow {
    TransducerMeasureType type;
    const char* unit;
    const char* quantity;
};

constexpr MeasureTypeRow measureTypeRows[] = {
    {TransducerMeasureType::accelerate, "m/s^2", "acceleration"}, {TransducerMeasureType::velocity, "m/s", "velocity"},
    {TransducerMeasureType::displacement, "m", "displacement"},   {TransducerMeasureType::force, "N", "force"},
    {TransducerMeasureType::pressure, "Pa", "pressure"},          {TransducerMeasureType::voltage, "mV", nullptr},
};

} // namespace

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
    transducer.name = name == defaultTransducerName(transducer) ? std::string() : name;
}

TransducerEditState::TransducerEditState(TransducerPtr transducer, std::shared_ptr<TransducerStore> store)
    : transducer_(transducer ? std::move(transducer) : std::make_shared<Transducer>()), store(std::move(store))
{
    if (!this->store)
        throw std::invalid_argument("the transducer editor needs a store");
    loadFields();
}

void TransducerEditState::loadFields()
{
    const Transducer& t = *transducer_;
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
    Transducer& t = *transducer_;
    // The default name it compares with is the one of the values held before this save, so a transducer
    // shown by its default name keeps an empty name that follows its new model, serial number and mark.
    setTransducerName(t, fields_.name);
    t.manu = fields_.manufacturer;
    t.model = fields_.model;
    t.sn = fields_.serialNumber;
    t.mark = fields_.mark;
    t.input = fields_.inputUnit;
    t.measure = fields_.measureUnit;
    t.sensitivity = fields_.sensitivity;
    t.calibrate = fields_.calibration;

    WriteOutcome written;
    try {
        written = storeTransducer();
    } catch (const std::exception& e) {
        written = WriteOutcome::of(e);
    }
    if (written)
        loadFields();
    return written;
}

WriteOutcome TransducerEditState::storeTransducer()
{
    const Transducer& t = *transducer_;
    if (t.id == 0)
        return store->addTransducer(transducer_);
    // The store must hold this very object under its id: a stored transducer whose deletion failed has
    // left the list, and saving must put it back rather than write the list without it.
    store->ensureTransducersLoaded();
    auto& list = store->transducers;
    const auto same =
        std::find_if(list.begin(), list.end(), [&](const TransducerPtr& entry) { return entry && entry->id == t.id; });
    if (same == list.end())
        list.push_back(transducer_);
    else
        *same = transducer_;
    return store->saveTransducers();
}

WriteOutcome TransducerEditState::deleteTransducer()
{
    if (transducer_->id <= 0)
        return {};
    try {
        return store->deleteTransducer(transducer_);
    } catch (const std::exception& e) {
        return WriteOutcome::of(e);
    }
}

} // namespace sonvarex
