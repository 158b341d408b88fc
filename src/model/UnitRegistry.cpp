/*
 * Builds the unit tables once from a static table and converts values through the base unit of
 * their quantity. Each unit carries a pair of functions, to and from that base, so two units need
 * no factor of their own between them. Lookups go by name, in table order. One conversion path
 * raises on unknown or unlike units; the other returns none and yields a converter that can be
 * applied repeatedly.
 */
#include "model/UnitRegistry.h"

#include <cmath>
#include <stdexcept>

#include "UnitQuantities.h"

namespace sonvarex {

namespace {

constexpr double referencePressure = 2e-5;

UnitRegistry buildRegistry()
{
    UnitRegistry registry;
    // Table order is the order of the lists and the maps.
    for (const quorvix::UnitQuantity& row : quorvix::unitQuantities) {
        auto it = registry.unitsByQuantity.begin();
        while (it != registry.unitsByQuantity.end() && it->first != row.quantity)
            ++it;
        if (it == registry.unitsByQuantity.end()) {
            registry.unitsByQuantity.emplace_back(std::string(row.quantity), std::vector<UnitDef>{});
            // Growing the vector invalidates the iterator, so it is taken again at the new last
            // entry.
            it = registry.unitsByQuantity.end() - 1;
        }
        it->second.push_back(initUnitDef(std::string(row.name), std::string(row.quantity), row.factor));
    }
    for (const auto& [quantity, units] : registry.unitsByQuantity)
        for (const auto& unit : units)
            registry.unitsByName.emplace_back(unit.name, unit);
    // The decibel is listed by name only; unitsOf adds it to the pressure units, so it must not go
    // into unitsByQuantity as well.
    registry.unitsByName.emplace_back(registry.decibel.name, registry.decibel);
    return registry;
}

// The pointer leads into the registry's own vector and holds only while that is unchanged. If a
// name occurs twice, the first entry wins.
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

// Levels use a factor of 20: 0.002 is 100 times the reference and gives 40 dB, and 40 dB leads
// back to 0.002. A pressure of 0 gives minus infinity and a negative one NaN.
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
    // A local static is initialised once even when several threads make the first call.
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
            // The decibel is added to a copy, which leaves the shared table as it is.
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
    // Equal names return before the lookup, so a value in an unknown or empty unit passes through
    // unchanged instead of raising.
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
    // There is no shortcut for equal names here: an unknown unit gives none even against itself.
    if (!source || !target || source->quantity != target->quantity)
        return std::nullopt;
    // Both units are copied, so the converter does not depend on the registry.
    return UnitConverter{*source, *target};
}

double applyUnitConverter(const UnitConverter& converter, double value)
{
    return converter.to.fromBase(converter.from.toBase(value));
}

} // namespace sonvarex
