/*
 * Checks the table of units and the conversions built on it. A unit belongs to one quantity, and
 * values convert only within it. The decibel is the one unit here tested as not linear, so its
 * conversions go through a logarithm against 2e-5 Pa. Converting by name throws for an unknown or
 * mismatched unit, while asking for a converter returns an empty optional. The order of units and
 * quantities is part of the contract and is compared too.
 */
#include "model/UnitRegistry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace sonvarex {
namespace {

// Keeps the order of the units, so the comparisons below fail when units are reordered as well as
// when one is missing.
std::vector<std::string> names(const std::vector<UnitDef>& units)
{
    std::vector<std::string> out;
    for (const auto& unit : units)
        out.push_back(unit.name);
    return out;
}

TEST(UnitRegistry, ConvertsBetweenUnitsOfOneQuantity)
{
    const auto& r = unitRegistry();
    struct Case {
        const char* from;
        const char* to;
        double value;
        double expected;
    };
    // For example, 1000 mm/s is 1 m/s and so 3.6 km/h, and 2 g*s^2 is 2 times 9.81, or 19.62 m.
    // The rows with dB use its reference pressure: 2e-5 Pa is 0 dB.
    const Case cases[] = {
        {"g", "m/s^2", 1.0, 9.81},
        {"mm/s", "km/h", 1000.0, 3.6},
        {"Lbf", "N", 1.0, 4.44822162},
        {"kgf", "N", 1.0, 9.80665},
        {"V", "mV", 1.0, 1000.0},
        {"um", "mm", 1.0, 0.001},
        {"g*s", "m/s", 1.0, 9.81},
        {"g*s^2", "m", 2.0, 19.62},
        {"MPa", "uPa", 1.0, 1e12},
        {"Pa", "dB", 2e-5, 0.0},
        {"Pa", "dB", 1.0, 20.0 * std::log10(1.0 / 2e-5)},
        {"dB", "Pa", 94.0, 2e-5 * std::pow(10.0, 94.0 / 20.0)},
        {"dB", "MPa", 0.0, 2e-11},
    };
    // The tolerance is relative, with a small absolute part so that an expected value of 0 can be
    // met despite rounding.
    for (const auto& c : cases)
        EXPECT_NEAR(convertUnit(r, c.from, c.to, c.value), c.expected, std::fabs(c.expected) * 1e-12 + 1e-15)
            << c.from << " -> " << c.to;
    // A literal value checks the decibel formula independently, since the row above computes its
    // expectation with that same formula.
    EXPECT_NEAR(convertUnit(r, "dB", "Pa", 94.0), 1.0024, 1e-4);
    // Zero pressure has no finite level; the result is minus infinity and not an error.
    EXPECT_EQ(convertUnit(r, "Pa", "dB", 0.0), -std::numeric_limits<double>::infinity());
}

TEST(UnitRegistry, ReportsUnknownUnitsAndMixedQuantities)
{
    const auto& r = unitRegistry();
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // Names are case-sensitive, so "mv" and "pa" are unknown. An unknown name on either side is
    // reported by itself, before the quantities are compared.
    const Case cases[] = {
        {"g", "V", "Units are not same category: g and V"},
        {"furlong", "V", "Unit dose not exist: furlong"},
        {"V", "furlong", "Unit dose not exist: furlong"},
        {"mv", "V", "Unit dose not exist: mv"},
        {"pa", "Pa", "Unit dose not exist: pa"},
    };
    for (const auto& c : cases) {
        try {
            convertUnit(r, c.from, c.to, 1.0);
            // Reached only when nothing was thrown; without it a conversion that wrongly succeeds
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.from << " -> " << c.to;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(convertUnit(r, "furlong", "furlong", 7.5), 7.5) << "equal names pass unchanged without a lookup";
}

TEST(UnitRegistry, ListsTheUnitsOfEachQuantityInTableOrder)
{
    const auto& r = unitRegistry();
    EXPECT_EQ(names(*unitsOf(r, "acceleration")), (std::vector<std::string>{"g", "m/s^2"}));
    EXPECT_EQ(names(*unitsOf(r, "voltage")), (std::vector<std::string>{"kV", "V", "mV"}));
    EXPECT_EQ(names(*unitsOf(r, "displacement")), (std::vector<std::string>{"km", "m", "mm", "um", "g*s^2"}));
    EXPECT_EQ(names(*unitsOf(r, "velocity")), (std::vector<std::string>{"m/s", "mm/s", "km/h", "g*s"}));
    EXPECT_EQ(names(*unitsOf(r, "force")), (std::vector<std::string>{"N", "Lbf", "kgf"}));
    EXPECT_EQ(names(*unitsOf(r, "pressure")), (std::vector<std::string>{"MPa", "Pa", "uPa", "dB"}));
    EXPECT_EQ(names(*unitsOf(r, "pressure")).size(), 4u) << "asking again does not grow the pressure list";
    EXPECT_FALSE(unitsOf(r, "temperature").has_value());

    std::vector<std::string> quantities;
    for (const auto& [quantity, units] : r.unitsByQuantity)
        quantities.push_back(quantity);
    // The registry's order of quantities differs from that of quantityNames, so neither list can
    // stand in for the other.
    EXPECT_EQ(quantities, (std::vector<std::string>{"acceleration", "voltage", "displacement", "velocity", "force",
                                                    "pressure"}));
    EXPECT_EQ(quantityNames(), (std::vector<std::string>{"acceleration", "velocity", "displacement", "pressure",
                                                         "force", "voltage"}));
    // The six lists above add up to this: 2 + 3 + 5 + 4 + 3 + 4 = 21.
    EXPECT_EQ(r.unitsByName.size(), 21u);
    EXPECT_EQ(r.unitsByName.back().first, "dB");
}

TEST(UnitRegistry, FindsUnitsByExactName)
{
    const auto& r = unitRegistry();
    const auto decibel = unitByName(r, "dB");
    ASSERT_TRUE(decibel);
    EXPECT_EQ(decibel->quantity, "pressure");
    EXPECT_FALSE(decibel->linear);
    EXPECT_TRUE(unitByName(r, "mV")->linear);
    for (const char* unknown : {"", "mv", "pa", "G"})
        EXPECT_FALSE(unitByName(r, unknown).has_value()) << unknown;
}

TEST(UnitRegistryConverter, ExistsOnlyWithinOneQuantity)
{
    const auto decibelToPascal = findUnitConverter("dB", "Pa");
    ASSERT_TRUE(decibelToPascal);
    EXPECT_NEAR(applyUnitConverter(*decibelToPascal, 0.0), 2e-5, 1e-18);
    // A different quantity and an unknown name give the same empty result, so a caller cannot tell
    // them apart here.
    EXPECT_FALSE(findUnitConverter("g", "N").has_value());
    EXPECT_FALSE(findUnitConverter("g", "nothing").has_value());
    // A unit converts to itself, so callers need no special case for equal names.
    const auto same = findUnitConverter("mm/s", "mm/s");
    ASSERT_TRUE(same);
    EXPECT_DOUBLE_EQ(applyUnitConverter(*same, 12.5), 12.5);
}

TEST(UnitRegistryConverter, UnnamedUnitPassesValuesUnchanged)
{
    // Both sides are the same unnamed unit. The comparison is exact, so the value may not pick up
    // a rounding error.
    const UnitDef plain = initUnitDef("", "", 1.0);
    const UnitConverter converter{plain, plain};
    EXPECT_EQ(applyUnitConverter(converter, -3.25), -3.25);
}

} // namespace
} // namespace sonvarex
