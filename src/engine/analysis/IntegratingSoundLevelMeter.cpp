#include "engine/analysis/IntegratingSoundLevelMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CpuFeatures.h"
#include "TimeWeighting.h"
#include "engine/analysis/SurveyBands.h"
#include "model/EnumerationLabels.h"

namespace sonvarex {

void IntegratingSoundLevelMeter::configure(const SignalInfo& signal, const AnalysisSettings& settings,
                                           const PreferencesStore& preferences)
{
    LevelScale next = levelScaleFor(signal.unit, preferences);
    if (resuming && continuesRun(signal, settings.cpbWeight, next)) {
        configureSurveyBands();
        return;
    }
    mode = settings.cpbWeight;
    scale = std::move(next);
    rate = signal.sampleRate;
    unit = signal.unit;
    weighting.emplace(mode, rate);
    peakWeighting.reset();
    if (mode != AcousticWeightingMode::C)
        peakWeighting.emplace(AcousticWeightingMode::C, rate);
    fastFactor = quorvix::timeWeightingStep(quorvix::fastTimeConstant, rate);
    slowFactor = quorvix::timeWeightingStep(quorvix::slowTimeConstant, rate);
    fastSquare = slowSquare = 0.0;
    settled = false;
    held.clear();
    letter = weightingLabel(mode);
    label = soundLevelUnit(signal.unit, mode);
    peakLabel = soundLevelUnit(signal.unit, AcousticWeightingMode::C);
    survey.configure(rate, scale, letter, label, soundLevelUnit(signal.unit, AcousticWeightingMode::N),
                     settings.slmInterval, settings.slmPercentiles);
    restart();
    configureSurveyBands();
}

void IntegratingSoundLevelMeter::configureSurveyBands()
{
    if (bandSource)
        survey.configureBands(surveyBandNames(*bandSource), bandTimeConstant(*bandSource));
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
    reset(); // what the start held belongs before the restart
    fastMaxSquare = fastSquare;
    slowMaxSquare = slowSquare;
    peak = 0.0;
    squareSum = {};
    frames = 0;
    survey.restart();
    publish();
}

namespace {

// The run's first stretch, from which the filters settle: a tenth of a second.
std::size_t settlingSpan(int rate)
{
    return static_cast<std::size_t>(std::max(rate / 10, 1));
}

} // namespace

void IntegratingSoundLevelMeter::push(const Samples& samples, std::int64_t count, const LocalDateTime& time)
{
    if (!weighting || !samples)
        return;
    count = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(samples->size()));
    if (count == 0)
        return;
    survey.noteBlock(time, count);
    if (settled) {
        measure(samples->data(), count);
    } else {
        held.insert(held.end(), samples->begin(), samples->begin() + count);
        if (held.size() >= settlingSpan(rate))
            reset();
    }
    if (bandSource) {
        bandEnergies(*bandSource, bandEnergy);
        survey.takeBands(count, bandEnergy);
    }
}

void IntegratingSoundLevelMeter::reset()
{
    if (settled || held.empty() || !weighting)
        return;
    settle(held);
    const std::vector<double> start = std::move(held);
    held.clear();
    measure(start.data(), static_cast<std::int64_t>(start.size()));
}

// A run starts on a signal that was there before it, and a weighting filter started from rest rings on the
// switch-on: a steady tone's C-weighted peak would read 0.3 dB (63 Hz: 2 dB) over its crest until the ringing
// dies. So the filters first run, output unused, over the signal's past as it most likely was: the start's first
// samples up to the lag at which the signal best repeats itself (a whole number of periods of a steady tone),
// looped for 32 time constants of the slowest pole (the 20.6 Hz pair). A steady tone then meets settled filters,
// and a DC offset reads as the level that was always there, with no switch-on step. A start that does not repeat
// itself (an impulse in the first samples, a burst after silence, noise) starts from rest, as a signal that
// begins with the run; an impulse later in the loop has died away in its copies 20 ms and more before it.
void IntegratingSoundLevelMeter::settle(const std::vector<double>& start)
{
    settled = true;
    const auto n = static_cast<std::int64_t>(start.size());
    const std::int64_t window = std::clamp<std::int64_t>(rate / 500, 8, 128);
    const std::int64_t shortest = std::max<std::int64_t>(rate / 50, 1);
    const std::int64_t longest = std::min<std::int64_t>(static_cast<std::int64_t>(settlingSpan(rate)), n) - window;
    std::int64_t loop = 0;
    double best = 0.0;
    for (std::int64_t lag = shortest; lag <= longest; ++lag) {
        double difference = 0.0, energy = 0.0;
        for (std::int64_t k = 0; k < window; ++k) {
            const double a = start[static_cast<std::size_t>(k)], b = start[static_cast<std::size_t>(lag + k)];
            difference += (b - a) * (b - a);
            energy += a * a + b * b;
        }
        // Silence repeats itself exactly.
        const double mismatch = energy > 0.0 ? difference / energy : 0.0;
        if (loop == 0 || mismatch < best) {
            best = mismatch;
            loop = lag;
        }
    }
    // Within 1% of the energy: a tone in the noise of a real input repeats, a start that does not (near 1)
    // does not.
    if (loop == 0 || best > 0.01)
        return;
    const std::int64_t settling = std::max<std::int64_t>(rate / 4, loop);
    std::vector<double> unused;
    std::vector<double> unusedPeak;
    for (std::int64_t done = 0; done < settling; done += loop) {
        if (peakWeighting)
            FrequencyWeightingFilter::processPair(*weighting, *peakWeighting, start.data(), loop, unused, unusedPeak);
        else
            weighting->process(start.data(), loop, unused);
    }
}

namespace {

struct TimeWeighted {
    double fast, slow;       // the time-weighted squares
    double fastTop, slowTop; // their maxima
    double sum;              // the sum of the squares
    // The same for the survey, over this call's values alone: their sum and the extremes of Fast.
    double part = 0.0;
    double fastLow = 0.0;
    double fastHigh = 0.0;
};

// The averages as ms = (1 - step) ms + step x^2, so that each recursion is one multiply-add (a fused one where the
// processor has it) and Fast, Slow and the sum run side by side.
[[gnu::always_inline]] inline void timeWeigh(TimeWeighted& a, const double* values, std::size_t count,
                                             double fastStep, double slowStep)
{
    const double fastDecay = 1.0 - fastStep, slowDecay = 1.0 - slowStep;
    double fast = a.fast, slow = a.slow, fastTop = a.fastTop, slowTop = a.slowTop, sum = a.sum;
    double part = 0.0, fastLow = std::numeric_limits<double>::infinity(), fastHigh = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double square = values[i] * values[i];
        sum += square;
        part += square;
        double fastFresh = fastStep * square, slowFresh = slowStep * square;
        QUORVIX_OPAQUE(fastFresh);
        QUORVIX_OPAQUE(slowFresh);
        fast = fastDecay * fast + fastFresh;
        slow = slowDecay * slow + slowFresh;
        fastTop = std::max(fastTop, fast);
        slowTop = std::max(slowTop, slow);
        fastLow = std::min(fastLow, fast);
        fastHigh = std::max(fastHigh, fast);
    }
    a = {fast, slow, fastTop, slowTop, sum, part, fastLow, fastHigh};
}

QUORVIX_AVX2_FMA void timeWeighFused(TimeWeighted& a, const double* values, std::size_t count, double fastStep,
                                     double slowStep)
{
    timeWeigh(a, values, count, fastStep, slowStep);
}

void timeWeighPlain(TimeWeighted& a, const double* values, std::size_t count, double fastStep, double slowStep)
{
    timeWeigh(a, values, count, fastStep, slowStep);
}

// The largest of `from` and the magnitudes, in four running maxima so that no comparison waits on the one before.
double largestMagnitude(double from, const double* values, std::size_t count)
{
    double top[4] = {from, from, from, from};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            top[k] = std::max(top[k], std::abs(values[i + k]));
    for (; i < count; ++i)
        top[0] = std::max(top[0], std::abs(values[i]));
    return std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
}

} // namespace

void IntegratingSoundLevelMeter::measure(const double* input, std::int64_t count)
{
    const std::vector<double>* peakSource = &weighted;
    if (peakWeighting) {
        FrequencyWeightingFilter::processPair(*weighting, *peakWeighting, input, count, weighted, peakWeighted);
        peakSource = &peakWeighted;
    } else {
        weighting->process(input, count, weighted);
    }

    // In parts that end at the survey's readings; the running sum goes on across them, so the block's sum is
    // the one the whole block would give.
    TimeWeighted averages{fastSquare, slowSquare, fastMaxSquare, slowMaxSquare, 0.0};
    const bool fused = quorvix::hasAvx2Fma();
    for (std::size_t done = 0; done < weighted.size();) {
        const auto left = static_cast<std::int64_t>(weighted.size() - done);
        const auto step = static_cast<std::size_t>(std::clamp<std::int64_t>(survey.framesToReading(), 1, left));
        if (fused)
            timeWeighFused(averages, weighted.data() + done, step, fastFactor, slowFactor);
        else
            timeWeighPlain(averages, weighted.data() + done, step, fastFactor, slowFactor);
        survey.take({static_cast<std::int64_t>(step), averages.part, averages.fastLow, averages.fastHigh,
                     averages.fast, averages.slow});
        done += step;
    }
    fastSquare = averages.fast, slowSquare = averages.slow;
    fastMaxSquare = averages.fastTop, slowMaxSquare = averages.slowTop;
    const double blockSum = averages.sum;
    peak = largestMagnitude(peak, peakSource->data(), peakSource->size());

    squareSum.add(blockSum);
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
    equivalentLevel = levelOfSquare(squareSum.total() / static_cast<double>(frames));
    peakLevel = scale.level(peak);
}

} // namespace sonvarex
