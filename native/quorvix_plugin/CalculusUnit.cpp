#include "CalculusUnit.h"

#include <array>
#include <string_view>

namespace quorvix {

namespace {

// Position on the ladder acceleration (0), velocity (1), displacement (2), within one family of names.
struct LadderUnit {
    std::string_view name;
    int family; // 0: SI names, 1: names derived from g
    int step;
    double toFamilyUnit; // factor to the family's name at that step
};

constexpr std::array<LadderUnit, 11> ladderUnits{{
    {"m/s^2", 0, 0, 1.0},
    {"m/s", 0, 1, 1.0},
    {"mm/s", 0, 1, 0.001},
    {"km/h", 0, 1, 1.0 / 3.6},
    {"m", 0, 2, 1.0},
    {"km", 0, 2, 1000.0},
    {"mm", 0, 2, 0.001},
    {"um", 0, 2, 1e-6},
    {"g", 1, 0, 1.0},
    {"g*s", 1, 1, 1.0},
    {"g*s^2", 1, 2, 1.0},
}};

constexpr std::array<std::array<std::string_view, 3>, 2> familyNames{{
    {"m/s^2", "m/s", "m"},
    {"g", "g*s", "g*s^2"},
}};

} // namespace

int calculusOrder(Calculus calculus)
{
    switch (calculus) {
    case Calculus::none:
        return 0;
    case Calculus::doubleDiff:
        return -2;
    case Calculus::diff:
        return -1;
    case Calculus::integral:
        return 1;
    case Calculus::doubleIntegral:
        return 2;
    }
    return 0;
}

CalculusUnit calculusUnit(const std::string& inputUnit, Calculus calculus)
{
    CalculusUnit result{inputUnit, 1.0, false};
    const int order = calculusOrder(calculus);
    if (order == 0)
        return result;
    for (const auto& u : ladderUnits) {
        if (u.name != inputUnit)
            continue;
        const int step = u.step + order;
        // Jerk or the integral of a displacement has no name in the registry: resample only.
        if (step < 0 || step > 2)
            return result;
        const auto& names = familyNames[static_cast<std::size_t>(u.family)];
        return {std::string(names[static_cast<std::size_t>(step)]), u.toFamilyUnit, true};
    }
    return result;
}

} // namespace quorvix
