#include "charts/SpectrogramLevelUnit.h"

#include <cctype>

#include "charts/ChartSeries.h"
#include "engine/analysis/LevelMeters.h"
#include "model/EnumerationLabels.h"
#include "model/UnitRegistry.h"

namespace sonvarex::ui {

std::string spectrogramLevelUnit(const AppLocalizations& l, const std::string& signalUnit, SpectrumUnit spectrumUnit,
                                 const PreferencesStore& preferences)
{
    const std::string kind = spectrumUnit == SpectrumUnit::amplitude ? std::string(localized(l, "peak", "峰值"))
                                                                     : spectrumUnitLabel(l, spectrumUnit);
    if (!unitByName(unitRegistry(), signalUnit))
        return "dBFS, " + kind;
    const LevelScale scale = levelScaleFor(signalUnit, preferences);
    const LevelReference reference = scale.reference.value_or(LevelReference{1.0, signalUnit});
    // The reference's prefix joins its unit: 1e-6 m/s^2 is "1 um/s^2", as the charts write 1e-6 "1u".
    std::string number = formatNumber(reference.v);
    std::string prefix;
    if (!number.empty() && std::isalpha(static_cast<unsigned char>(number.back()))) {
        prefix = number.substr(number.size() - 1);
        number.pop_back();
    }
    return "dB re " + number + " " + prefix + reference.u + ", " + kind;
}

} // namespace sonvarex::ui
