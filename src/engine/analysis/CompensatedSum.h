#pragma once
// A sum of many terms that keeps the rounding of each addition (Neumaier's compensated sum): hours of block sums
// of squares at 48 kHz add up without drift.

#include <cmath>

namespace sonvarex {

struct CompensatedSum {
    double value = 0.0;
    double error = 0.0;

    void add(double x)
    {
        const double next = value + x;
        if (std::abs(value) >= std::abs(x))
            error += (value - next) + x;
        else
            error += (x - next) + value;
        value = next;
    }
    double total() const { return value + error; }
};

} // namespace sonvarex
