#pragma once
// What the sound level meter's survey takes of a band analyser: its bands' names, its averaging time and its
// levels after a block as energies.

#include <string>
#include <vector>

#include "engine/analysis/CpbAnalyzer.h"

namespace sonvarex {

// The bands by their nominal centres, as a column names them: "31.5 Hz", "1 kHz", "12.5 kHz"; a band without a
// nominal label by its frequency.
std::vector<std::string> surveyBandNames(const CpbAnalyzer& bands);
// A nominal label ("31.5", "1k") as a band's name.
std::string bandCentreName(const std::string& nominal);
// The time constant of the analyser's averaging, s.
double bandTimeConstant(const CpbAnalyzer& bands);
// Each band's level as an energy on its scale, 10^(L/10); zeros before the analyser's first frame.
void bandEnergies(const CpbAnalyzer& bands, std::vector<double>& energies);

} // namespace sonvarex
