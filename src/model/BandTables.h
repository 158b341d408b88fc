#pragma once
// The nominal centre labels of the 1/1 and 1/3 octave bands, and the frequency a label stands for.

#include <string>
#include <string_view>
#include <vector>

#include "model/Enumerations.h"

namespace sonvarex {

// The full table of the mode, in ascending order (15 labels for cpb11, 56 for cpb13).
const std::vector<std::string>& cpbBandLabels(CPBMode mode);

// The label's frequency in Hz: a last character G, M, K or k, m, u, n scales the number before it
// ("62.5m" is 0.0625, "1.25k" is 1250). Raises std::invalid_argument when the label is not a number.
double parseBandFrequency(std::string_view label);

} // namespace sonvarex
