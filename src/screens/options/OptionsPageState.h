#pragma once
// What the Options page shows and the rules behind its rows: the sections and rows, built afresh from the
// preferences and the analysis settings each time, and the setters that edit the two objects in place.
// No widgets; the page only draws the entries and feeds the answers of its dialogs back.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/NumberInput.h"
#include "model/AnalysisSettings.h"
#include "model/AppLocalizations.h"
#include "model/LevelReference.h"
#include "model/SampleRates.h"
#include "model/Trigger.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

namespace detail {
struct OptionRow; // an entry with its setters
}

// Every row of the page, in page order.
enum class OptionRowId {
    sampleFrequency,
    span,
    sampleFormat,
    effectDigits,
    showChannelsSeparately,
    wakelock,
    showValuesSmall,
    scopeLength,
    updateInterval,
    fftSampleFrequency,
    lines,
    window,
    averageMode,
    averageNumber,
    spectrumFunction,
    spectrumUnit,
    calculus,
    highPassForIntegral,
    trigger,
    fftVibrationLevel,
    fftRms,
    fftPeak,
    fftAverage,
    fftMainFrequency,
    fftMainAmplitude,
    peakShow,
    cpbMode,
    cpbStartFrequency,
    cpbEndFrequency,
    cpbAverageMode,
    cpbSpectrumUnit,
    acousticWeighting,
    cpbOverallLevel,
    slmFastLevel,
    slmSlowLevel,
    slmFastMax,
    slmSlowMax,
    slmEquivalentLevel,
    slmPeakLevel,
    slmElapsedTime,
    slmIntervalLevel,
    slmExposureLevel,
    slmStatisticalLevels,
    stableTime,
    frequencyError,
    amplitudeError,
    referenceAcceleration,
    referenceVelocity,
    referenceDisplacement,
    referencePressure,
    unitAcceleration,
    unitVelocity,
    unitDisplacement,
    unitForce,
    unitPressure,
    recordExportFormat,
};

enum class OptionEntryKind { sectionHeader, choiceRow, numberRow, switchRow, levelReferenceRow };

// One line of the page. Texts are UTF-8 in the page's language.
struct OptionEntry {
    OptionEntryKind kind = OptionEntryKind::sectionHeader;
    OptionRowId id{};      // rows only
    std::string label;     // the heading's text for a section header
    std::string hint;      // choice rows; "" for none
    std::string valueText; // the grey second line; also the text the number dialog opens with
    // Choice rows: one text per choice (display name or own text) and whether it equals the current value.
    std::vector<std::string> choiceTexts;
    std::vector<bool> marked;
    NumberInputSpec numberSpec; // number rows
    bool switchState = false;   // switch rows
    LevelReference reference;   // level reference rows, with the quantity whose units the dialog offers
    std::string quantity;
};

// "" for a rate of integralRates, else the warning that follows the default rate's label.
std::string resampleHint(const AppLocalizations& localizations, int defaultRate);
// freq stays when it is on the ladder of the new default rate, else it becomes the ladder's first rate.
void pickFftRate(AnalysisSettings& settings, int defaultRate);
// pickFftRate, then an integration the new default rate cannot serve becomes none.
void resetCalculusIfUnsupported(AnalysisSettings& settings, int defaultRate);
// The default rate of a span: lengthOfLines(span) rounded half away from zero; then resetCalculusIfUnsupported.
void setRateFromSpan(PreferencesStore& preferences, AnalysisSettings& settings, double span);
// The name of a trigger among the choices of the "Trigger" row.
std::string triggerChoiceLabel(const AppLocalizations& localizations, const Trigger& trigger);
// Swaps cpbStart and cpbEnd when the end stands before the start among the selectable labels.
void orderCpbRange(AnalysisSettings& settings);
// A start or end label the current mode does not have becomes its first or last label; then orderCpbRange.
void fitCpbRangeToMode(AnalysisSettings& settings);

class OptionsPageState {
public:
    OptionsPageState(PreferencesStore& preferences, AnalysisSettings& settings,
                     const AppLocalizations& localizations);

    // The section headers and rows in page order, from the current values.
    std::vector<OptionEntry> entries() const;
    // One row from the current values.
    OptionEntry entry(OptionRowId id) const;

    // The answers of the row's dialog. Each returns whether a value was stored: false for a row of another
    // kind, a position outside the choices, a dismissed dialog or a text that does not read as the row's number.
    bool choose(OptionRowId id, int position);
    bool enterNumber(OptionRowId id, const std::optional<std::string>& text);
    bool setSwitch(OptionRowId id, bool state);
    bool setLevelReference(OptionRowId id, const LevelReference& reference);

    const AppLocalizations& localizations() const { return localizations_; }

private:
    std::vector<detail::OptionRow> rows() const;
    std::optional<detail::OptionRow> row(OptionRowId id) const;

    PreferencesStore& preferences;
    AnalysisSettings& settings;
    const AppLocalizations& localizations_;
};

} // namespace sonvarex::ui
