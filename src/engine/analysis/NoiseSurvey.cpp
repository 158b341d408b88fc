/*
 * Gathers noise levels over a whole run and over fixed intervals within it: equivalent and
 * exposure level, extremes, percentiles and band levels. Settings from configure reach the
 * interval length and percentiles at restart; after that, take gets the broadband parts and
 * takeBands the band energies, each with its own frame count. A closed interval waits in
 * awaitingBands until its band levels are there, and publish joins the two in order. Sums stay in
 * squared units and become levels only when read or closed.
 */
#include "engine/analysis/NoiseSurvey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonvarex {

void NoiseSurvey::configure(int givenRate, const LevelScale& givenScale, const std::string& letter,
                            const std::string& label, const std::string& plainLabel, int interval,
                            const std::vector<int>& percentiles)
{
    plainLevelLabel = plainLabel;
    rate = givenRate;
    scale = givenScale;
    weightingLetter = letter;
    levelLabel = label;
    // Interval and percentiles wait for restart, so a run keeps one interval length throughout.
    // Anything below one second is raised to 1.
    nextInterval = std::max(interval, 1);
    nextPercentiles = percentiles;
}

// Clears what belongs to a run but leaves lastEnergies, so the first band block is still compared
// with the average before it.
void NoiseSurvey::restart()
{
    ++runNumber;
    hasStart = false;
    runInterval = nextInterval;
    runPercentiles = nextPercentiles;
    frame = 0;
    readingCount = 0;
    nextReadingFrame = LevelHistory::frameOfReading(1, rate);
    // Interval length in frames: 60 s at 48000 gives 2880000.
    intervalFrames = static_cast<std::int64_t>(runInterval) * rate;
    readings.clear(rate);
    runSum = {};
    runLevels.clear();
    intervalSum = {};
    // Infinity and zero are the neutral starts for a minimum and a maximum, so the first part
    // replaces both.
    intervalLow = std::numeric_limits<double>::infinity();
    intervalHigh = 0.0;
    intervalLevels.clear();
    bandFrame = 0;
    runBandSums.assign(bands.size(), 0.0);
    intervalBandSums.assign(bands.size(), 0.0);
    awaitingBands.clear();
    bandParts.clear();
    finished.clear();
    finishedTotal = 0;
}

void NoiseSurvey::noteBlock(const LocalDateTime& time, std::int64_t count)
{
    if (hasStart || rate <= 0)
        return;
    hasStart = true;
    // The time given is taken as the block's end: 4800 frames at 48000 put the start 100 ms
    // earlier. Later blocks of the run leave it alone.
    startTime = addMilliseconds(time, -count * 1000 / rate);
}

double NoiseSurvey::levelOfSquare(double square) const
{
    return scale.level(std::sqrt(square));
}

// Sums and extremes take in every part, readings and percentiles only the value at a reading
// position. At most one reading is made per call, so parts should not reach past the next one.
void NoiseSurvey::take(const MeterPart& part)
{
    if (!valid() || part.count <= 0)
        return;
    frame += part.count;
    runSum.add(part.sum);
    intervalSum.add(part.sum);
    intervalLow = std::min(intervalLow, part.fastLow);
    intervalHigh = std::max(intervalHigh, part.fastHigh);
    if (frame < nextReadingFrame)
        return;
    const double fast = levelOfSquare(part.fast);
    readings.add(static_cast<float>(fast), static_cast<float>(levelOfSquare(part.slow)));
    runLevels.add(fast);
    intervalLevels.add(fast);
    // The counter rises first, then the reading after it is asked for: once reading 1 is stored,
    // the next position is that of reading 2.
    nextReadingFrame = LevelHistory::frameOfReading(++readingCount + 1, rate);
    // Closes only when a reading falls exactly on a multiple of the interval length.
    if (intervalFrames > 0 && frame % intervalFrames == 0)
        closeInterval();
}

void NoiseSurvey::closeInterval()
{
    SurveyInterval done;
    // Intervals still waiting for bands come first in line: with 5 published and 2 waiting, this
    // one gets index 7.
    done.index = finishedTotal + static_cast<std::int64_t>(awaitingBands.size());
    done.frames = intervalFrames;
    done.startFrame = frame - intervalFrames;
    done.start = addMilliseconds(startTime, done.startFrame * 1000 / rate);
    done.equivalentLevel = levelOfSquare(intervalSum.total() / static_cast<double>(intervalFrames));
    // Adds the duration relative to one second: 70 dB held for 60 s gives about 87.8 dB.
    done.exposureLevel = done.equivalentLevel + 10.0 * std::log10(static_cast<double>(runInterval));
    done.fastMax = levelOfSquare(intervalHigh);
    done.fastMin = levelOfSquare(intervalLow);
    for (const int n : runPercentiles)
        done.percentileLevels.push_back(intervalLevels.exceededLevel(n));
    intervalSum = {};
    intervalLow = std::numeric_limits<double>::infinity();
    intervalHigh = 0.0;
    intervalLevels.clear();
    awaitingBands.push_back(std::move(done));
    publish();
}

// Pairs the oldest waiting interval with the oldest band part. Without bands, intervals pass
// straight through. The total keeps counting when old intervals are dropped, so indices stay
// unique within a run.
void NoiseSurvey::publish()
{
    while (!awaitingBands.empty() && (bands.empty() || !bandParts.empty())) {
        SurveyInterval done = std::move(awaitingBands.front());
        awaitingBands.pop_front();
        if (!bands.empty()) {
            done.bandLevels = std::move(bandParts.front());
            bandParts.pop_front();
        }
        finished.push_back(std::move(done));
        ++finishedTotal;
        if (finished.size() > keptIntervals)
            finished.pop_front();
    }
}

void NoiseSurvey::configureBands(std::vector<std::string> labels, double timeConstant)
{
    // A change of bands inside a run would change the log's columns: the bands' part starts over with them.
    if (labels != bands) {
        bands = std::move(labels);
        bandFrame = 0;
        runBandSums.assign(bands.size(), 0.0);
        intervalBandSums.assign(bands.size(), 0.0);
        bandParts.clear();
    }
    bandTimeConstant = timeConstant;
    // Starts the averages from zero even when the labels are unchanged.
    lastEnergies.assign(bands.size(), 0.0);
}

// The band analyser gives time-weighted mean squares at the ends of its blocks, not its squares. Over a block of
// N samples whose mean square p holds steady, the average goes from m0 to m1 = p + (m0 - p) e^-r, r = N / (tau
// fs); so the block's energy is N p = N (m1 - m0 e^-r) / (1 - e^-r). A band's energy then follows a step of its
// level at once instead of a time constant late, and a steady band reads its own level.
void NoiseSurvey::takeBands(std::int64_t count, const std::vector<double>& energies)
{
    if (!valid() || bands.empty() || count <= 0)
        return;
    // For 4800 frames at 48000 and a time constant of 0.125 s, r is 0.8 and the decay 0.449. An
    // average rising from 0 to 0.551 then gives a held mean square of 1.
    const double decay = std::exp(-static_cast<double>(count) / (bandTimeConstant * rate));
    std::vector<double> block(bands.size(), 0.0);
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const double now = k < energies.size() && std::isfinite(energies[k]) ? energies[k] : 0.0;
        const double before = lastEnergies[k];
        // A decay that rounds to 1 would divide by zero, so the average itself is used. An average
        // falling faster than the decay gives a negative value, which is cut to zero below.
        const double held = decay < 1.0 ? (now - before * decay) / (1.0 - decay) : now;
        block[k] = static_cast<double>(count) * std::max(0.0, held);
        lastEnergies[k] = now;
        runBandSums[k] += block[k];
    }
    std::int64_t from = bandFrame;
    const std::int64_t to = bandFrame + count;
    // Splits a block at interval borders by its share of frames. With borders every 48000, a block
    // of 4096 from 45056 gives 2944/4096 to the ending interval and the rest to the next.
    while (from < to) {
        const std::int64_t end = intervalFrames > 0 ? (from / intervalFrames + 1) * intervalFrames : to;
        const std::int64_t stop = std::min(end, to);
        const double share = static_cast<double>(stop - from) / static_cast<double>(count);
        for (std::size_t k = 0; k < bands.size(); ++k)
            intervalBandSums[k] += share * block[k];
        if (stop == end) {
            std::vector<double> levels(bands.size());
            for (std::size_t k = 0; k < bands.size(); ++k)
                levels[k] = 10.0 * std::log10(intervalBandSums[k] / static_cast<double>(intervalFrames));
            bandParts.push_back(std::move(levels));
            intervalBandSums.assign(bands.size(), 0.0);
        }
        from = stop;
    }
    bandFrame = to;
    publish();
}

double NoiseSurvey::elapsed() const
{
    return rate > 0 ? static_cast<double>(frame) / rate : 0.0;
}

double NoiseSurvey::equivalentLevel() const
{
    if (!valid() || frame == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return levelOfSquare(runSum.total() / static_cast<double>(frame));
}

// Before the first frame the NaN of the equivalent level carries through. After 100 s at 80 dB the
// result is 100 dB.
double NoiseSurvey::exposureLevel() const
{
    return equivalentLevel() + 10.0 * std::log10(elapsed());
}

double NoiseSurvey::percentileLevel(std::size_t i) const
{
    if (i >= runPercentiles.size())
        return std::numeric_limits<double>::quiet_NaN();
    return runLevels.exceededLevel(runPercentiles[i]);
}

// Divides by the bands' own frame count, which starts over when the bands change and so can differ
// from the broadband one.
std::vector<double> NoiseSurvey::bandLevels() const
{
    std::vector<double> levels(bands.size(), std::numeric_limits<double>::quiet_NaN());
    if (bandFrame == 0)
        return levels;
    for (std::size_t k = 0; k < bands.size(); ++k)
        levels[k] = 10.0 * std::log10(runBandSums[k] / static_cast<double>(bandFrame));
    return levels;
}

} // namespace sonvarex
