#pragma once
// The start and stop condition editors of the record control panel without widgets: a working copy of the
// stored condition of the page kind, the rows it shows, the edits, and the apply that stores the copy.

#include <optional>
#include <string>
#include <vector>

#include "forms/NumberInput.h"
#include "model/AnalysisSettings.h"
#include "model/AppLocalizations.h"

namespace sonvarex::ui {

// One row of an editor as drawn: a choice row (type, trigger, reference input) or a number row (delay,
// length).
struct ConditionRow {
    enum class Kind { type, delay, length, trigger, referenceInput };
    Kind kind = Kind::type;
    std::string label;
    std::string valueText;
    std::vector<std::string> choices; // choice rows
    std::vector<bool> marked;         // choice rows: the choice equal to the current value
    NumberInputSpec spec;             // number rows
};

// The user triggers the trigger row offers, then none ("--").
struct TriggerChoices {
    std::vector<TriggerPtr> triggers; // the last entry is null: no trigger
    std::vector<std::string> labels;
};
TriggerChoices triggerChoices(const AnalysisSettings& settings);

class StartConditionEditor {
public:
    StartConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount);

    std::vector<ConditionRow> rows(const AppLocalizations& localizations) const;
    // The answers of the rows' dialogs; each returns whether it changed the copy.
    bool choose(ConditionRow::Kind row, int position);
    bool enter(ConditionRow::Kind row, const std::optional<NumberInputValue>& value);
    // The copy becomes the stored condition of the page kind.
    void apply();

    const RecordStartConditionPtr& condition() const { return copy; }

private:
    AnalysisSettings& settings;
    RecordAppMode mode;
    int inputCount;
    RecordStartConditionPtr copy;
};

class StopConditionEditor {
public:
    StopConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount);

    std::vector<ConditionRow> rows(const AppLocalizations& localizations) const;
    bool choose(ConditionRow::Kind row, int position);
    bool enter(ConditionRow::Kind row, const std::optional<NumberInputValue>& value);
    void apply();

    const RecordStopConditionPtr& condition() const { return copy; }

private:
    AnalysisSettings& settings;
    RecordAppMode mode;
    int inputCount;
    RecordStopConditionPtr copy;
};

// The stored conditions of a page kind (recStartVib and recStopVib, or the acoustic pair).
RecordStartConditionPtr& storedStartCondition(AnalysisSettings& settings, RecordAppMode mode);
RecordStopConditionPtr& storedStopCondition(AnalysisSettings& settings, RecordAppMode mode);

} // namespace sonvarex::ui
