#include "engine/analysis/IntegratingSoundLevelMeter.h"

#include <algorithm>
#include <cmath>

#include "model/EnumerationLabels.h"

namespace sonvarex {

void IntegratingSoundLevelMeter::configure(const SignalInfo& signal, const AnalysisSettings& settings,
                                           const PreferencesStore& preferences)
{
    LevelScale next = levelScaleFor(signal.unit, preferences);
    if (resuming && continuesRun(signal, settings.cpbWeight, next))
        return;
    mode = settings.cpbWeight;
    scale = std::move(next);
    rate = signal.sampleRate;
    unit = signal.unit;
    weighting.emplace(mode, rate);
    peakWeighting.reset();
    if (mode != AcousticWeightingMode::C)
        peakWeighting.emplace(AcousticWeightingMode::C, rate);
    // Exact for the exponential: the discrete decay per sample equals exp(-1 / (tau rate)) of the analog one.
    fastFactor = -std::expm1(-1.0 / (fastTimeConstant * rate));
    slowFactor = -std::expm1(-1.0 / (slowTimeConstant * rate));
    fastSquare = slowSquare = 0.0;
    letter = weightingLabel(mode);
    label = soundLevelUnit(signal.unit, mode);
    peakLabel = soundLevelUnit(signal.unit, AcousticWeightingMode::C);
    restart();
}

bool IntegratingSoundLevelMeter::continuesRun(const SignalInfo& signal, AcousticWeightingMode next,
                                               const LevelScale& nextScale) const
{
    const auto sameReference = [](const std::optional<LevelReference>& a, const std::optional<LevelReference>& b) {
        return a.has_value() == b.has_value() && (!a || (a->v == b->v && a->u == b->u));
    };
    return weighting && rate == signal.sampleRate && unit == signal.unit && mode == next &&
           sameReference(scale.reference, nextScale.reference);
}

void IntegratingSoundLevelMeter::restart()
{
    fastMaxSquare = fastSquare;
    slowMaxSquare = slowSquare;
    peak = 0.0;
    squareSum = squareSumError = 0.0;
    frames = 0;
    publish();
}

void IntegratingSoundLevelMeter::push(const Samples& samples, std::int64_t count, const LocalDateTime&)
{
    if (!weighting || !samples)
        return;
    count = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(samples->size()));
    if (count == 0)
        return;
    const double* input = samples->data();
    weighting->process(input, count, weighted);
    const std::vector<double>* peakSource = &weighted;
    if (peakWeighting) {
        peakWeighting->process(input, count, peakWeighted);
        peakSource = &peakWeighted;
    }

    double fast = fastSquare, slow = slowSquare;
    double fastTop = fastMaxSquare, slowTop = slowMaxSquare;
    double blockSum = 0.0;
    for (const double v : weighted) {
        const double square = v * v;
        blockSum += square;
        fast += fastFactor * (square - fast);
        slow += slowFactor * (square - slow);
        fastTop = std::max(fastTop, fast);
        slowTop = std::max(slowTop, slow);
    }
    fastSquare = fast, slowSquare = slow;
    fastMaxSquare = fastTop, slowMaxSquare = slowTop;
    for (const double v : *peakSource)
        peak = std::max(peak, std::abs(v));

    // Neumaier's compensated sum of the block sums.
    const double total = squareSum + blockSum;
    if (std::abs(squareSum) >= std::abs(blockSum))
        squareSumError += (squareSum - total) + blockSum;
    else
        squareSumError += (blockSum - total) + squareSum;
    squareSum = total;
    frames += count;
    publish();
}

void IntegratingSoundLevelMeter::publish()
{
    valid = scale.usable() && frames > 0;
    elapsed = rate > 0 ? static_cast<double>(frames) / rate : 0.0;
    if (!valid)
        return;
    auto levelOfSquare = [&](double square) { return scale.level(std::sqrt(square)); };
    fastLevel = levelOfSquare(fastSquare);
    slowLevel = levelOfSquare(slowSquare);
    fastMax = levelOfSquare(fastMaxSquare);
    slowMax = levelOfSquare(slowMaxSquare);
    equivalentLevel = levelOfSquare((squareSum + squareSumError) / static_cast<double>(frames));
    peakLevel = scale.level(peak);
}

} // namespace sonvarex
