#pragma once
// The analytic frequency weightings of IEC 61672-1 (A, B, C) and IEC 537 (D), the oracle of the weighting tests.

#include <cmath>

namespace sonvarex::testing {

// The weighting named by its letter at f Hz, in dB; any other letter is flat.
inline double analyticWeighting(char letter, double f)
{
    const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217, f5 = 158.48932;
    const double s = f * f;
    switch (letter) {
    case 'A':
        return 20 * std::log10(f4 * f4 * s * s /
                               ((s + f1 * f1) * std::sqrt((s + f2 * f2) * (s + f3 * f3)) * (s + f4 * f4))) +
               2.0;
    case 'B':
        return 20 * std::log10(f4 * f4 * s * f / ((s + f1 * f1) * std::sqrt(s + f5 * f5) * (s + f4 * f4))) + 0.17;
    case 'C':
        return 20 * std::log10(f4 * f4 * s / ((s + f1 * f1) * (s + f4 * f4))) + 0.062;
    case 'D': {
        const double h = (std::pow(1037918.48 - s, 2) + 1080768.16 * s) / (std::pow(9837328 - s, 2) + 11723776 * s);
        return 20 * std::log10(f / 6.8966888496476e-5 * std::sqrt(h / ((s + 79919.29) * (s + 1345600))));
    }
    default:
        return 0.0;
    }
}

} // namespace sonvarex::testing
