#pragma once
// The units a channel may be measured in, each with its physical quantity and its factor to the quantity's
// base unit: the one table that the application's unit registry and the numerics library's UFF export both
// read, so that a unit added here is converted and exported alike.

#include <string_view>

namespace quorvix {

struct UnitQuantity {
    std::string_view quantity; // "acceleration", "velocity", "displacement", "pressure", "force", "voltage"
    std::string_view name;
    double factor; // base units per unit
};

// In the order the screens offer the units. The decibel is no factor unit and not among them.
inline constexpr UnitQuantity unitQuantities[] = {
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

// The row of a unit name, or null for a name the table does not hold.
constexpr const UnitQuantity* unitQuantityOf(std::string_view name)
{
    for (const UnitQuantity& unit : unitQuantities)
        if (unit.name == name)
            return &unit;
    return nullptr;
}

} // namespace quorvix
