#pragma once
// The single table of unit names per physical quantity and their conversion to the quantity's base unit.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvarex {

struct UnitDef {
    std::string name;
    std::string quantity;
    std::function<double(double)> fromBase;
    std::function<double(double)> toBase;
    bool linear = true; // false for the decibel unit; sensitivity scaling skips such units
};

// A factor unit: toBase multiplies by the factor, fromBase divides by it.
UnitDef initUnitDef(std::string name, std::string quantity, double factor);

// Sound pressure level "dB" of the quantity "pressure", against 2e-5 Pa.
UnitDef makeDecibelUnit();

// Insertion-ordered lists: the order is the order in which the screens offer the units.
struct UnitRegistry {
    std::vector<std::pair<std::string, std::vector<UnitDef>>> unitsByQuantity;
    std::vector<std::pair<std::string, UnitDef>> unitsByName;
    UnitDef decibel = makeDecibelUnit();
};

// The process-wide registry; its tables are built on first use and never change afterwards.
const UnitRegistry& unitRegistry();

std::optional<UnitDef> unitByName(const UnitRegistry& registry, std::string_view name);
// The units of a quantity; for "pressure" the three factor units followed by "dB"; none for an unknown quantity.
std::optional<std::vector<UnitDef>> unitsOf(const UnitRegistry& registry, std::string_view quantity);
// "acceleration", "velocity", "displacement", "pressure", "force", "voltage".
std::vector<std::string> quantityNames();

// Raises std::runtime_error "Unit dose not exist: X" or "Units are not same category: X and Y".
double convertUnit(const UnitRegistry& registry, std::string_view from, std::string_view to, double value);

struct UnitConverter {
    UnitDef from;
    UnitDef to;
};

// A converter between two units of one quantity of the shared registry, or none.
std::optional<UnitConverter> findUnitConverter(std::string_view from, std::string_view to);
double applyUnitConverter(const UnitConverter& converter, double value);

// The sample rate and display unit of the samples an analyser receives.
struct SignalInfo {
    int sampleRate = 48000;
    std::string unit;
};

} // namespace sonvarex
