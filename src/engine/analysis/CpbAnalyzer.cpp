#include "engine/analysis/CpbAnalyzer.h"

#include <algorithm>
#include <cmath>

#include "engine/analysis/LevelMeters.h"
#include "model/BandTables.h"

namespace sonvarex {
namespace {

int labelPosition(const std::vector<std::string>& labels, const std::string& label)
{
    const auto it = std::find(labels.begin(), labels.end(), label);
    return it == labels.end() ? -1 : static_cast<int>(it - labels.begin());
}

} // namespace

std::string weightingSuffix(AcousticWeightingMode weighting)
{
    switch (weighting) {
    case AcousticWeightingMode::A:
        return " (A)";
    case AcousticWeightingMode::B:
        return " (B)";
    case AcousticWeightingMode::C:
        return " (C)";
    case AcousticWeightingMode::D:
        return " (D)";
    case AcousticWeightingMode::N:
        break;
    }
    return "";
}

CpbAnalyzer::CpbAnalyzer() : result(std::make_shared<const BandSpectrum>()) {}

void CpbAnalyzer::configure(const SignalInfo& given, const AnalysisSettings& givenSettings,
                            const PreferencesStore& preferences)
{
    signal = given;
    copyAnalysisSettings(settings, givenSettings);
    const auto& labels = cpbBandLabels(settings.cpbMode);
    const int first = labelPosition(labels, settings.cpbStart);
    const int last = labelPosition(labels, settings.cpbEnd);

    context.releaseCpbContext();
    context.createCpbContext(signal.sampleRate, signal.unit, settings.cpbAvg, first, last, settings.cpbSpec,
                             settings.cpbWeight, settings.cpbMode);
    unitText = context.cpbUnitText();

    // The bands take the reference of their quantity, as the overall level does: the bars and the level beside
    // them are one scale.
    bandLevel = spectrumLevel(signal.unit, settings.cpbSpec, preferences);

    centres = context.bandCentres();
    auto empty = std::make_shared<BandSpectrum>();
    empty->centres = centres;
    empty->label = unitText + weightingSuffix(settings.cpbWeight);
    result = std::move(empty);
}

void CpbAnalyzer::push(const Samples& samples, std::int64_t count, const LocalDateTime&)
{
    if (!context.hasContext() || !samples)
        return;
    const auto size = static_cast<std::int64_t>(samples->size());
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, size));
    context.feedCpb(std::span<const double>(*samples).first(n));
    if (!context.hasFrames())
        return;
    auto next = std::make_shared<BandSpectrum>();
    next->centres = centres;
    next->values = context.bandValues();
    next->label = result->label;
    result = std::move(next);
}

void CpbAnalyzer::reset()
{
    context.releaseCpbContext();
}

} // namespace sonvarex
