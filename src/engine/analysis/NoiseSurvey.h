#pragma once
// A sound level meter's run over time: the Fast and Slow levels every tenth of a second, and intervals aligned
// to the run's start, each with its equivalent level, Fast maximum and minimum, exposure level, statistical
// levels and the equivalent level of each band; the same over the whole run. The meter hands over its own
// weighted squares as it measures, so every sum is the energy of the samples, not an average of levels.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/analysis/CompensatedSum.h"
#include "engine/analysis/LevelDistribution.h"
#include "engine/analysis/LevelHistory.h"
#include "engine/analysis/LevelMeters.h"
#include "model/DateTime.h"

namespace sonvarex {

// A finished interval. Its levels are in the meter's unit (dB, dBFS), weighted as the page.
struct SurveyInterval {
    std::int64_t index = 0;      // 0 for the run's first
    std::int64_t startFrame = 0; // since the run's start
    std::int64_t frames = 0;
    LocalDateTime start;                  // local time of its first frame
    double equivalentLevel = 0.0;         // Lxeq
    double fastMax = 0.0;                 // LxFmax
    double fastMin = 0.0;                 // LxFmin; the run's first holds Fast rising from rest
    double exposureLevel = 0.0;           // LxE = Lxeq + 10 log10(T / 1 s)
    std::vector<double> percentileLevels; // LN, in the order of the run's percentiles
    // The bands' Leq, one per band, a few ms late by the band filters' delay; empty without a band analyser.
    std::vector<double> bandLevels;
};

class NoiseSurvey {
public:
    // The finished intervals held in memory (an hour of 1 s intervals, 60 hours of minutes); older ones are only
    // in the log. The history has its own bound.
    static constexpr std::size_t keptIntervals = 3600;

    // What the meter measured over frames that end at the next reading or before it: the sum of the weighted
    // squares, the least and the largest Fast square over them, and the Fast and Slow squares at their end.
    struct MeterPart {
        std::int64_t count = 0;
        double sum = 0.0;
        double fastLow = 0.0;
        double fastHigh = 0.0;
        double fast = 0.0;
        double slow = 0.0;
    };

    // The meter's rate and level scale; its weighting's letter ("A"), the unit of its levels ("dB(A)") and that
    // unit without the weighting ("dB"), for levels whose name carries the letter; and the interval and
    // percentiles that the next run takes (a run keeps the ones it started with, so that its log's columns stay).
    void configure(int rate, const LevelScale& scale, const std::string& letter, const std::string& label,
                   const std::string& plainLabel, int intervalSeconds, const std::vector<int>& percentiles);
    // A new run from frame 0: the meter's start or its restart.
    void restart();
    // The first block of a run sets the run's start: the block's time, less its length.
    void noteBlock(const LocalDateTime& time, std::int64_t count);
    // Frames from here to the next reading, at least 1: the meter ends a part there.
    std::int64_t framesToReading() const { return nextReadingFrame - frame; }
    void take(const MeterPart& part);

    // The band analyser's bands, labelled by their nominal centres ("31.5 Hz", "1 kHz"), averaged with the time
    // constant given (s): a fresh band analysis, whose averages start from zero.
    void configureBands(std::vector<std::string> labels, double timeConstant);
    // The band analyser's mean squares at the end of a block of count frames, as energies on the band levels'
    // scale (10^(L/10)); the next count frames of the run after the bands' last block.
    void takeBands(std::int64_t count, const std::vector<double>& energies);

    bool valid() const { return scale.usable() && rate > 0; }
    // Counts the runs: a log starts a new file when it changes.
    std::int64_t run() const { return runNumber; }
    bool started() const { return hasStart; }
    const LocalDateTime& runStart() const { return startTime; }
    int intervalSeconds() const { return runInterval; }
    const std::vector<int>& percentiles() const { return runPercentiles; }
    const std::string& letter() const { return weightingLetter; }
    const std::string& label() const { return levelLabel; }
    const std::string& plainLabel() const { return plainLevelLabel; }
    const std::vector<std::string>& bandLabels() const { return bands; }

    const LevelHistory& history() const { return readings; }
    // The finished intervals still held, the oldest first, each with every part (the meter's and the bands').
    const std::deque<SurveyInterval>& intervals() const { return finished; }
    // Every interval the run finished, also those no longer held.
    std::int64_t finishedCount() const { return finishedTotal; }

    // Over the run so far.
    double elapsed() const;
    double equivalentLevel() const;
    double exposureLevel() const;
    // The level exceeded percentiles()[i] % of the run's readings.
    double percentileLevel(std::size_t i) const;
    std::vector<double> bandLevels() const;

private:
    double levelOfSquare(double square) const;
    void closeInterval();
    void publish();

    int rate = 0;
    LevelScale scale;
    std::string weightingLetter;
    std::string levelLabel;
    std::string plainLevelLabel;
    int nextInterval = 60;
    std::vector<int> nextPercentiles{10, 50, 90};
    int runInterval = 60;
    std::vector<int> runPercentiles{10, 50, 90};
    std::int64_t runNumber = 0;
    bool hasStart = false;
    LocalDateTime startTime;

    std::int64_t frame = 0;
    std::int64_t nextReadingFrame = 0;
    std::int64_t readingCount = 0;
    std::int64_t intervalFrames = 0;
    LevelHistory readings;
    CompensatedSum runSum;
    LevelDistribution runLevels;
    CompensatedSum intervalSum;
    double intervalLow = 0.0;
    double intervalHigh = 0.0;
    LevelDistribution intervalLevels;

    std::vector<std::string> bands;
    double bandTimeConstant = 0.0;
    std::vector<double> lastEnergies; // at the end of the bands' last block
    std::int64_t bandFrame = 0;
    std::vector<double> runBandSums;
    std::vector<double> intervalBandSums;

    std::deque<SurveyInterval> awaitingBands;  // the meter's part finished, the bands' not yet
    std::deque<std::vector<double>> bandParts; // the bands' part finished, the meter's not yet
    std::deque<SurveyInterval> finished;
    std::int64_t finishedTotal = 0;
};

} // namespace sonvarex
