#include "model/UnitRegistry.h"

#include <cmath>
#include <stdexcept>

namespace sonvarex {

namespace {

constexpr double referencePressure = 2e-5;

struct FactorRow {
    const char* quantity;
    const char* name;
    double factor;
};

// Table order is the order of the lists and the maps.
constexpr FactorRow factorTable[] = {
    {"acceleration", "g", 9.81},
    {"acceleration", "m/s^2", 1.0},
    {"voltage", "kV", 1000.0},
    {"voltage", "V", 1.0},
    {"voltage", "mV", 0.001},
    {"displacement", "km", 1000.0},
    {"displacement", "m", 1.0},
    {"displacement", "mm", 0.001},
    {"displacement", "um", 1e-6},
    {"displacement", "g*s^2", 9.81},
    {"velocity", "m/s", 1.0},
    {"velocity", "mm/s", 0.001},
    {"velocity", "km/h", 0.2777777777777778},
    {"velocity", "g*s", 9.81},
    {"force", "N", 1.0},
    {"force", "Lbf", 4.44822162},
    {"force", "kgf", 9.80665},
    {"pressure", "MPa", 1000000.0},
    {"pressure", "Pa", 1.0},
    {"pressure", "uPa", 1e-6},
};

UnitRegistry buildRegistry()
{
    UnitRegistry registry;
    for (const auto& row : factorTable) {
        auto it = registry.unitsByQuantity.begin();
        while (it != registry.unitsByQuantity.end() && it->first != row.quantity)
            ++it;
        if (it == registry.unitsByQuantity.end()) {
            registry.unitsByQuantity.emplace_back(row.quantity, std::vector<UnitDef>{});
            it = registry.unitsByQuantity.end() - 1;
        }
        it->second.push_back(initUnitDef(row.name, row.quantity, row.factor));
    }
    for (const auto& [quantity, units] : registry.unitsByQuantity)
        for (const auto& unit : units)
            registry.unitsByName.emplace_back(unit.name, unit);
    registry.unitsByName.emplace_back(registry.decibel.name, registry.decibel);
    return registry;
}

const UnitDef* findUnit(const UnitRegistry& registry, std::string_view name)
{
    for (const auto& [unitName, unit] : registry.unitsByName)
        if (unitName == name)
            return &unit;
    return nullptr;
}

} // namespace

UnitDef initUnitDef(std::string name, std::string quantity, double factor)
{
    UnitDef unit;
    unit.name = std::move(name);
    unit.quantity = std::move(quantity);
    unit.toBase = [factor](double v) { return v * factor; };
    unit.fromBase = [factor](double v) { return v / factor; };
    unit.linear = true;
    return unit;
}

UnitDef makeDecibelUnit()
{
    UnitDef unit;
    unit.name = "dB";
    unit.quantity = "pressure";
    unit.toBase = [](double level) { return referencePressure * std::pow(10.0, level / 20.0); };
    unit.fromBase = [](double p) { return 20.0 * std::log(p / referencePressure) / std::log(10.0); };
    unit.linear = false;
    return unit;
}

const UnitRegistry& unitRegistry()
{
    static const UnitRegistry registry = buildRegistry();
    return registry;
}

std::optional<UnitDef> unitByName(const UnitRegistry& registry, std::string_view name)
{
    if (const UnitDef* unit = findUnit(registry, name))
        return *unit;
    return std::nullopt;
}

std::optional<std::vector<UnitDef>> unitsOf(const UnitRegistry& registry, std::string_view quantity)
{
    for (const auto& [name, units] : registry.unitsByQuantity) {
        if (name != quantity)
            continue;
        if (quantity == "pressure") {
            auto withDecibel = units;
            withDecibel.push_back(registry.decibel);
            return withDecibel;
        }
        return units;
    }
    return std::nullopt;
}

std::vector<std::string> quantityNames()
{
    return {"acceleration", "velocity", "displacement", "pressure", "force", "voltage"};
}

double convertUnit(const UnitRegistry& registry, std::string_view from, std::string_view to, double value)
{
    if (from == to)
        return value;
    const UnitDef* source = findUnit(registry, from);
    if (!source)
        throw std::runtime_error("Unit dose not exist: " + std::string(from));
    const UnitDef* target = findUnit(registry, to);
    if (!target)
        throw std::runtime_error("Unit dose not exist: " + std::string(to));
    if (source->quantity != target->quantity)
        throw std::runtime_error("Units are not same category: " + std::string(from) + " and " + std::string(to));
    return target->fromBase(source->toBase(value));
}

std::optional<UnitConverter> findUnitConverter(std::string_view from, std::string_view to)
{
    const auto& registry = unitRegistry();
    const UnitDef* source = findUnit(registry, from);
    const UnitDef* target = findUnit(registry, to);
    if (!source || !target || source->quantity != target->quantity)
        return std::nullopt;
    return UnitConverter{*source, *target};
}

double applyUnitConverter(const UnitConverter& converter, double value)
{
    return converter.to.fromBase(converter.from.toBase(value));
}

} // namespace sonvarex
