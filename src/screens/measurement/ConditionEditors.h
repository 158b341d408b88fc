#pragma once
// The start and stop condition editors of the record control panel without widgets: a working copy of the
// stored condition of the page kind, the rows it shows, the edits, and the apply that stores the copy. Both
// are one editor that differs only in the condition it holds.

#include <optional>
#include <string>
#include <vector>

#include "engine/record/Recorder.h"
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

class ConditionEditor {
public:
    virtual ~ConditionEditor() = default;

    // The title of the editor's dialog.
    virtual std::string title(const AppLocalizations& localizations) const = 0;
    std::vector<ConditionRow> rows(const AppLocalizations& localizations) const;
    // The answers of the rows' dialogs; each returns whether it changed the copy.
    bool choose(ConditionRow::Kind row, int position);
    bool enter(ConditionRow::Kind row, const std::optional<NumberInputValue>& value);
    // The copy becomes the stored condition of the page kind.
    virtual void apply() = 0;
    // The recorder takes the stored condition of the page kind, applied or not.
    virtual void handStoredConditionTo(Recorder& recorder) const = 0;

protected:
    ConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount);

    // What the rows edit of the working copy; the pointers point into it, null where its kind has no such field.
    struct Fields {
        int type = 0;
        int* number = nullptr; // the delay or the length
        TriggerPtr* trigger = nullptr;
        int* refInput = nullptr;
    };
    // The number row of a kind with a number: its kind, label and range.
    struct NumberField {
        ConditionRow::Kind kind = ConditionRow::Kind::delay;
        std::string label;
        int min = 0;
        int max = 0;
    };
    virtual Fields fields() const = 0;
    virtual std::vector<std::string> typeLabels(const AppLocalizations& localizations) const = 0;
    virtual NumberField numberField(const AppLocalizations& localizations) const = 0;
    // The copy becomes a new condition of the type at its defaults.
    virtual void startFrom(int type) = 0;

    AnalysisSettings& settings;
    RecordAppMode mode;
    int inputCount;
};

class StartConditionEditor : public ConditionEditor {
public:
    StartConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount);

    std::string title(const AppLocalizations& localizations) const override;
    void apply() override;
    void handStoredConditionTo(Recorder& recorder) const override;

    const RecordStartConditionPtr& condition() const { return copy; }

private:
    Fields fields() const override;
    std::vector<std::string> typeLabels(const AppLocalizations& localizations) const override;
    NumberField numberField(const AppLocalizations& localizations) const override;
    void startFrom(int type) override;

    RecordStartConditionPtr copy;
};

class StopConditionEditor : public ConditionEditor {
public:
    StopConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount);

    std::string title(const AppLocalizations& localizations) const override;
    void apply() override;
    void handStoredConditionTo(Recorder& recorder) const override;

    const RecordStopConditionPtr& condition() const { return copy; }

private:
    Fields fields() const override;
    std::vector<std::string> typeLabels(const AppLocalizations& localizations) const override;
    NumberField numberField(const AppLocalizations& localizations) const override;
    void startFrom(int type) override;

    RecordStopConditionPtr copy;
};

// The stored conditions of a page kind (recStartVib and recStopVib, or the acoustic pair).
RecordStartConditionPtr& storedStartCondition(AnalysisSettings& settings, RecordAppMode mode);
RecordStopConditionPtr& storedStopCondition(AnalysisSettings& settings, RecordAppMode mode);

} // namespace sonvarex::ui
