#pragma once
// The unit of a signal after integration or differentiation, and the factor that first brings the samples
// to the base unit of their quantity.

#include <string>

#include "Indexes.h"

namespace quorvix {

struct CalculusUnit {
    std::string unit;    // unit of the output samples
    double scale = 1.0;  // input samples are multiplied by this before the calculus
    bool applies = false; // false: no unit names the result, the signal is only resampled
};

// "m/s^2" -> "m/s" -> "m" and "g" -> "g*s" -> "g*s^2", and back for differentiation. Other units of these
// three quantities are first scaled to the base unit; units of any other quantity keep their name.
CalculusUnit calculusUnit(const std::string& inputUnit, Calculus calculus);

// Integrations minus differentiations: +2 for doubleIntegral ... -2 for doubleDiff.
int calculusOrder(Calculus calculus);

} // namespace quorvix
