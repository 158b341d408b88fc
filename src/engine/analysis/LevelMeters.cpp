/*
 * Turns signal values into decibels against a reference chosen by the unit's quantity.
 * levelScaleFor picks the reference and converter, and both the spectrum function and the two
 * meters compute their levels through the resulting scale. The meters ignore the samples pushed to
 * them and read their source analyser instead, so the source has to be configured and fed before
 * them.
 */
#include "engine/analysis/LevelMeters.h"

#include <cmath>

#include "model/EnumerationLabels.h"

namespace sonvarex {

// Call only on a usable() scale: both optionals are dereferenced unchecked.
double LevelScale::level(double value) const
{
    return 20.0 * std::log(applyUnitConverter(*converter, value) / reference->v) / std::log(10.0);
}

LevelScale levelScaleFor(const std::string& unit, const PreferencesStore& preferences)
{
    LevelScale scale;
    const auto known = unitByName(unitRegistry(), unit);
    // An unknown unit gets the same plain unit on both sides of the converter and a reference of
    // 1.0, so a value of 0.1 reads -20 dB.
    if (!known) {
        const UnitDef plain = initUnitDef("", "", 1.0);
        scale.reference = LevelReference{1.0, unit};
        scale.converter = UnitConverter{plain, plain};
        return scale;
    }
    const auto& refs = preferences.levelRefs;
    if (known->quantity == "acceleration")
        scale.reference = refs.acc;
    else if (known->quantity == "velocity")
        scale.reference = refs.vel;
    else if (known->quantity == "displacement")
        scale.reference = refs.dis;
    else if (known->quantity == "pressure")
        scale.reference = refs.pre;
    if (!scale.reference)
        return scale;
    // A reference kept in decibels is a pressure: a level is a ratio of pressures, never of decibels.
    if (const auto refUnit = unitByName(unitRegistry(), scale.reference->u); refUnit && !refUnit->linear)
        scale.reference = LevelReference{refUnit->toBase(scale.reference->v), "Pa"};
    scale.converter = findUnitConverter(unit, scale.reference->u);
    return scale;
}

bool isSquaredSpectrumUnit(SpectrumUnit unit)
{
    return unit == SpectrumUnit::power || unit == SpectrumUnit::psd || unit == SpectrumUnit::esd;
}

std::function<double(double)> spectrumLevel(const std::string& signalUnit, SpectrumUnit spectrumUnit,
                                            const PreferencesStore& preferences)
{
    const LevelScale scale = levelScaleFor(signalUnit, preferences);
    const bool squared = isSquaredSpectrumUnit(spectrumUnit);
    // Without a reference the level is taken against 1, with the factor 10 for squared values
    // doing the work of the root below.
    if (!scale.usable()) {
        const double factor = squared ? 10.0 : 20.0;
        return [factor](double x) { return factor * std::log(x) / std::log(10.0); };
    }
    // The root brings a squared value back to the signal's unit before conversion: against a
    // reference of 1, 0.01 becomes 0.1 and reads -20 dB, the same as 10 log10 of 0.01.
    if (squared)
        return [scale](double x) { return scale.level(std::sqrt(x)); };
    return [scale](double x) { return scale.level(x); };
}

std::string soundLevelUnit(const std::string& signalUnit, AcousticWeightingMode weighting)
{
    const std::string unit = weightedLevelUnit(weighting);
    if (unitByName(unitRegistry(), signalUnit))
        return unit;
    // Drops the leading "dB" and keeps the weighting suffix, so "dB(A)" becomes "dBFS(A)".
    return "dBFS" + unit.substr(2);
}

void VibrationLevelMeter::configure(const SignalInfo&, const AnalysisSettings&, const PreferencesStore& given)
{
    preferences = &given;
    // Stays false until a push finds a usable scale, so a level from the previous configuration is
    // not shown as current.
    valid = false;
    scale = levelScaleFor(source.signal.unit, given);
    label = soundLevelUnit(source.signal.unit, AcousticWeightingMode::N);
}

void VibrationLevelMeter::push(const Samples&, std::int64_t, const LocalDateTime&)
{
    if (!scale.usable())
        return;
    valid = true;
    level = scale.level(source.value);
}

void SoundLevelMeter::configure(const SignalInfo&, const AnalysisSettings&, const PreferencesStore& given)
{
    preferences = &given;
    scale = levelScaleFor(source.signal.unit, given);
    valid = false;
    label = soundLevelUnit(source.signal.unit, source.settings.cpbWeight);
}

void SoundLevelMeter::push(const Samples&, std::int64_t, const LocalDateTime&)
{
    // Until the source has frames, level and valid keep what they had.
    if (!scale.usable() || !source.hasFrames())
        return;
    level = scale.level(source.overallLevel());
    valid = true;
}

} // namespace sonvarex
