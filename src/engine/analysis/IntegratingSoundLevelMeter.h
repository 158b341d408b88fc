#pragma once
// A sound level meter's readouts of the input in the page's frequency weighting: the Fast and Slow
// time-weighted levels, their maxima, the equivalent continuous level and the C-weighted peak since the start or
// the last restart, in dB re the pressure reference for a calibrated microphone, dBFS for a full-scale input.

#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/Analyzer.h"
#include "engine/analysis/CompensatedSum.h"
#include "engine/analysis/FrequencyWeightingFilter.h"
#include "engine/analysis/LevelMeters.h"
#include "engine/analysis/NoiseSurvey.h"

namespace sonvarex {

class IntegratingSoundLevelMeter : public Analyzer {
public:
    // The weighting is the page's (settings.cpbWeight); raises std::invalid_argument for a rate that is not
    // positive. Starts a new run unless resuming is set and the rate, unit, weighting and level reference are
    // the run's: then the readings and the filters go on where they stopped.
    void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;
    // The run's first tenth of a second is held until it has settled the filters; then it and every later
    // sample is counted.
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override;
    // Counts what the start still holds (a run shorter than the settling stretch).
    void reset() override;
    // The user's Reset: the maxima, the equivalent level, the peak and the elapsed time start again from here;
    // the time weightings go on, so the maxima start from the levels of this moment.
    void restart();

    double fastLevel = 0.0;       // LxF
    double slowLevel = 0.0;       // LxS
    double fastMax = 0.0;         // LxFmax
    double slowMax = 0.0;         // LxSmax
    double equivalentLevel = 0.0; // Lxeq
    double peakLevel = 0.0;       // LCpeak, C-weighted whatever the page's weighting
    double elapsed = 0.0;         // seconds since the start or the restart
    std::int64_t frames = 0;      // samples since the start or the restart
    std::string letter;           // "A", "B", "C", "D", "Z"
    std::string label;            // "dB(A)", "dBFS(A)", ...
    std::string peakLabel;        // "dB(C)" or "dBFS(C)"
    bool valid = false;           // false before the first sample, or for a unit without a level reference
    // Set by a replay that goes on after a pause, so the readings cover the replay from its start frame.
    bool resuming = false;
    // The run over time and per interval, fed as the meter measures and restarted with it.
    NoiseSurvey survey;
    // The band analyser whose bands the survey averages too, configured and fed before the meter; none for a
    // meter on its own.
    const CpbAnalyzer* bandSource = nullptr;

private:
    void measure(const double* input, std::int64_t count);
    void settle(const std::vector<double>& start);
    void publish();
    void configureSurveyBands();
    bool continuesRun(const SignalInfo& signal, AcousticWeightingMode mode, const LevelScale& next) const;

    LevelScale scale;
    int rate = 0;
    std::string unit;
    AcousticWeightingMode mode = AcousticWeightingMode::N;
    std::optional<FrequencyWeightingFilter> weighting;
    std::optional<FrequencyWeightingFilter> peakWeighting; // none when the page's weighting is C itself
    bool settled = false;
    std::vector<double> held; // the run's first samples, until they settle the filters
    std::vector<double> weighted;
    std::vector<double> peakWeighted;
    double fastFactor = 0.0;
    double slowFactor = 0.0;
    double fastSquare = 0.0;
    double slowSquare = 0.0;
    double fastMaxSquare = 0.0;
    double slowMaxSquare = 0.0;
    double peak = 0.0;
    // The sum of squares since the start.
    CompensatedSum squareSum;
    std::vector<double> bandEnergy;
};

} // namespace sonvarex
