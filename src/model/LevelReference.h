#pragma once
// The 0 dB reference of one quantity.

#include <string>

namespace sonvarex {

struct LevelReference {
    double v = 1.0;
    std::string u;
};

// The real text of the value, a blank and the unit.
std::string valueWithUnit(const LevelReference& reference);

} // namespace sonvarex
