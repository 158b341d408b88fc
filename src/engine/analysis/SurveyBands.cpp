#include "engine/analysis/SurveyBands.h"

#include <algorithm>
#include <cmath>

#include "TimeWeighting.h"
#include "model/BandTables.h"
#include "model/NumberText.h"

namespace sonvarex {

std::string bandCentreName(const std::string& nominal)
{
    if (!nominal.empty() && nominal.back() == 'k')
        return nominal.substr(0, nominal.size() - 1) + " kHz";
    return nominal + " Hz";
}

std::vector<std::string> surveyBandNames(const CpbAnalyzer& bands)
{
    // The analyser keeps the bands from cpbStart to cpbEnd of its mode's labels.
    const auto& all = cpbBandLabels(bands.settings.cpbMode);
    const auto first = std::find(all.begin(), all.end(), bands.settings.cpbStart);
    const auto last = std::find(all.begin(), all.end(), bands.settings.cpbEnd);
    std::vector<std::string> names;
    if (first != all.end() && last != all.end() && first <= last &&
        static_cast<std::size_t>(last - first + 1) == bands.centres.size()) {
        for (auto it = first; it <= last; ++it)
            names.push_back(bandCentreName(*it));
        return names;
    }
    for (const double centre : bands.centres)
        names.push_back(bandCentreName(numberText(centre)));
    return names;
}

double bandTimeConstant(const CpbAnalyzer& bands)
{
    return bands.settings.cpbAvg == CPBAverageMode::Slow ? quorvix::slowTimeConstant : quorvix::fastTimeConstant;
}

void bandEnergies(const CpbAnalyzer& bands, std::vector<double>& energies)
{
    energies.assign(bands.centres.size(), 0.0);
    if (!bands.hasFrames() || !bands.bandLevel)
        return;
    const auto& values = bands.result->values;
    for (std::size_t k = 0; k < energies.size() && k < values.size(); ++k)
        energies[k] = std::pow(10.0, bands.bandLevel(values[k]) / 10.0);
}

} // namespace sonvarex
