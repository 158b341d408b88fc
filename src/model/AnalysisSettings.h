#pragma once
// Every parameter of the analyses (windows, FFT, bands, calibration stability, triggers, record
// conditions, shown values, chart cursors) with its default, the copy an analysis works on, and the
// JSON form of "analysis.json".

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/Enumerations.h"
#include "model/JsonText.h"
#include "model/RecordConditions.h"
#include "model/Trigger.h"

namespace sonvarex {

// A cursor on a spectrum or band chart; only x is stored.
struct ChartCursor {
    double x = 0.0;
    std::string label;
    int index = -1; // spectrum line or band; -1 until the chart places it
};

// One value as a value panel shows it.
struct ValueLabel {
    std::string value;
    std::string unit;
};

// The largest values a file may hold for the fields that size buffers at run time; the Options page offers
// values inside them. Each buffer holds the analysis rate times the span in samples, per input.
// The meters' window: the Options page offers at most 1 s; ten times that keeps a hand-edited file working.
inline constexpr double maxCalLen = 10.0; // s
// The scope's history: the longest the Options page takes.
inline constexpr double maxScopeLen = 64.0; // s
// The FFT's frame and the context's tables: the largest the Options page offers.
inline constexpr int maxLines = 524288;
// The FFT's history behind the newest frame, ten times the default; nothing else sets it.
inline constexpr double maxFftMaxBack = 60.0; // s
// The live spectrogram's columns: one per FFT frame over the span, so a minute of short frames stays a few MB.
inline constexpr double maxSpectrogramSpan = 60.0; // s
// The spectrogram's colour range: past this the lowest colours stand for levels below any sensor's noise.
inline constexpr double maxSpectrogramRange = 200.0; // dB

// The transfer function between a reference (excitation) and a response input.
struct TransferSettings {
    int reference = -1; // input index; -1: the input linked to a force transducer, else the first
    int response = -1;  // input index; -1: the first input other than the reference
    int lines = 32768;  // frame length, as the FFT's "lines"
    WindowType window = WindowType::hanning;
    int overlap = 50; // % of a frame: 0, 50 or 75
    TransferAverageMode avgMode = TransferAverageMode::Linear;
    int avgNum = 20;
    TransferEstimator estimator = TransferEstimator::H1;
    TransferForm form = TransferForm::measured;
    // The UFF export's node directions: 0 scalar, 1..3 +X +Y +Z, -1..-3 -X -Y -Z.
    int responseDirection = 3;
    int referenceDirection = 3;
    bool magnitudeDecibels = false; // the magnitude chart in dB rather than on a log axis

    // Continuous frames, or an impact test: one frame per hit, placed by the reference's slope trigger.
    TransferExcitation excitation = TransferExcitation::random;
    std::optional<double> hitThreshold; // in the reference's unit; none: a tenth of its full scale
    double preTrigger = -10.0;          // ms: the frame starts this long before the trigger point
    double forceWidth = 5.0;            // ms after the trigger point that the force window keeps
    double forceTaper = 0.0;            // the share of that width over which the force window falls, 0..1
    double exponentialEnd = 0.01;       // the response window's value at the frame's end, (0, 1]
    int hits = 5;                       // accepted hits that end a run
    bool acceptAll = false;             // hits join the average without being asked
    double doubleHitFraction = 0.1;     // a later force pulse above this share of the first's is a second hit
};

// Past these an impact setting would hold a frame before its start longer than any frame, or wait for ever.
inline constexpr double maxPreTrigger = 1000.0; // ms
inline constexpr double maxForceWidth = 1000.0; // ms
inline constexpr int maxHits = 1000;

// The overlaps the transfer page offers, in %.
inline constexpr int transferOverlaps[] = {0, 50, 75};
// The transfer frame lengths the page offers run from 1024 up to the FFT's largest.
inline constexpr int minTransferLines = 1024;

// The sound level meter's intervals, in s: a second, a minute, and 5 to 60 minutes.
inline constexpr int slmIntervals[] = {1, 60, 300, 600, 900, 1800, 3600};
// The statistical levels a survey reads: at most five, each the level exceeded 1 to 99 % of the time.
inline constexpr std::size_t maxSlmPercentiles = 5;

class AnalysisSettings {
public:
    AnalysisSettings();
    // Copies share triggers and conditions only through copyAnalysisSettings, which says what is shared.
    AnalysisSettings(const AnalysisSettings&) = delete;
    AnalysisSettings& operator=(const AnalysisSettings&) = delete;

    double calLen = 0.5;   // s
    double scopeLen = 1.0; // s
    AverageMode avgMode = AverageMode::Exp;
    int avgNum = 10;
    int freq = 0; // Hz; 0 is the device's own rate
    int lines = 32768;
    CalculusType calcu = CalculusType::none;
    WindowType fftwin = WindowType::hanning;
    SpectrumType fftSpec = SpectrumType::fourier;
    SpectrumUnit fftSpecUnit = SpectrumUnit::amplitude;
    double fftMaxBack = 6.0; // s
    TriggerPtr trigger;      // the built-in free-run trigger when new
    std::string cpbStart = "20";
    std::string cpbEnd = "20k";
    CPBAverageMode cpbAvg = CPBAverageMode::Fast;
    AcousticWeightingMode cpbWeight = AcousticWeightingMode::N;
    SpectrumUnit cpbSpec = SpectrumUnit::power;
    double calStableTime = 6.0;  // s
    double calStableAmp = -40.0; // dB
    double calStableFreq = 20.0; // Hz
    HighPassFilter fftCalHp = HighPassFilter::tenHz;
    CPBMode cpbMode = CPBMode::cpb13;
    TriggerList triggers;
    std::map<AnalysisValueType, bool> fftValues{{AnalysisValueType::VibrationLevel, false},
                                                {AnalysisValueType::MainAmplitude, false}};
    std::map<AnalysisValueType, bool> cpbValues;
    // The sound level meter's rows of the acoustic pages; the Slow pair starts hidden beside the Fast one.
    std::map<SoundLevelReadout, bool> slmValues{{SoundLevelReadout::LS, false}, {SoundLevelReadout::LSmax, false}};
    std::vector<ChartCursor> fftCursors;
    std::vector<ChartCursor> cpbCursors;
    RecordStartConditionPtr recStartVib;
    RecordStopConditionPtr recStopVib;
    RecordStartConditionPtr recStartAc;
    RecordStopConditionPtr recStopAc;
    bool valuePeakPeak = false;
    // The spectrogram view: the seconds it shows, the level of its top colour (none: the highest level shown)
    // and the dB below the top down to its lowest colour.
    double spectrogramSpan = 10.0; // s
    std::optional<double> spectrogramTop; // dB
    double spectrogramRange = 80.0;       // dB
    TransferSettings transfer;
    // The sound level meter's survey: the length of its intervals (one of slmIntervals) and the percentages of
    // its statistical levels (L10, L50, L90).
    int slmInterval = 60; // s
    std::vector<int> slmPercentiles{10, 50, 90};
    // The survey's rows of the acoustic pages, beside the meter's; they start hidden, the page as it was.
    std::map<SurveyReadout, bool> slmSurveyValues{
        {SurveyReadout::intervalLeq, false}, {SurveyReadout::LE, false}, {SurveyReadout::LN, false}};

    bool loaded = false; // not stored: set once the shared instance has been read
};

// The analysis fields (the transfer function's among them), a fresh copy of the current trigger and copies of the
// four conditions; the target
// keeps its own triggers, value flags, cursors and spectrogram view, which the pages read from the shared
// settings.
void copyAnalysisSettings(AnalysisSettings& target, const AnalysisSettings& source);

// A value without an entry in the group's flags is shown.
bool isValueShown(const AnalysisSettings& settings, AnalyzerGroupType group, AnalysisValueType value);
// A readout without an entry in the meter's flags is shown.
bool isReadoutShown(const AnalysisSettings& settings, SoundLevelReadout readout);
bool isReadoutShown(const AnalysisSettings& settings, SurveyReadout readout);

// The labels of the current mode from "8" to the end: the only choices for cpbStart and cpbEnd.
std::vector<std::string> selectableBandLabels(const AnalysisSettings& settings);
// The frequencies from cpbStart to cpbEnd, both included; empty when cpbEnd stands before cpbStart or
// either is not a selectable label.
std::vector<double> enabledBandFrequencies(const AnalysisSettings& settings);

// Re-links the current trigger and the trigger conditions to the equal objects of the trigger list; a
// condition whose trigger the list no longer holds loses it.
void normalizeTriggers(AnalysisSettings& settings);

// The object of "analysis.json", keys in file order. Raises nothing; encoding checks the reals.
Json analysisSettingsToJson(const AnalysisSettings& settings);

// Reads key by key and normalises the triggers at the end: a key that is missing where it is always written,
// of another type or out of range keeps the field's value (a fresh settings' default), a buffer size past its
// limit takes the limit, and each is noted in the log with the skipped stored triggers, conditions' fields and
// cursors; the other keys are read. A current trigger that is not found is only written to the console. Raises
// JsonReadError only when the object is not one.
void readAnalysisSettingsJson(AnalysisSettings& settings, const Json& object, ReadLog* log = nullptr);

} // namespace sonvarex
