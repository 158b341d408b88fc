/*
 * Edits a start or stop condition on a working copy and turns it into rows. The constructors copy
 * the stored condition, or begin with the "by user" type if none is stored; choose and enter
 * change the copy, and apply puts it into the settings. The shared code reaches the copy through
 * fields(), whose pointers tell which rows exist and where an answer is written. Those pointers
 * are good only until startFrom replaces the copy, so they are fetched anew in each call. A row
 * position doubles as an index into the choices, so the order of the choices must agree between
 * showing and choosing.
 */
#include "screens/measurement/ConditionEditors.h"

#include <algorithm>
#include <variant>

#include "screens/measurement/RecordControlState.h"

namespace sonvarex::ui {

namespace {

// The types each side offers, in the order of their rows' choices.
constexpr int typeCount = 3;

// Empty for a missing value and for one that does not hold an integer; enter then leaves the copy
// as it is.
std::optional<int> integerOf(const std::optional<NumberInputValue>& value)
{
    if (!value)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&*value))
        return static_cast<int>(*i);
    return std::nullopt;
}

// A current outside the choices, such as -1, marks nothing and shows "--". With three choices and
// current 1, the marks are false, true, false and the text is the second choice.
ConditionRow choiceRow(ConditionRow::Kind kind, std::string label, std::vector<std::string> choices, int current)
{
    ConditionRow row;
    row.kind = kind;
    row.label = std::move(label);
    row.choices = std::move(choices);
    for (std::size_t i = 0; i < row.choices.size(); ++i)
        row.marked.push_back(static_cast<int>(i) == current);
    row.valueText = current >= 0 && static_cast<std::size_t>(current) < row.choices.size()
                        ? row.choices[static_cast<std::size_t>(current)]
                        : "--";
    return row;
}

} // namespace

// The two lists are filled in step, so one position serves both the label and its trigger. Null
// entries of the settings are skipped, which leaves the closing null as the one entry that means
// no trigger: a stored list of one trigger and one null gives two choices, the trigger and "--".
TriggerChoices triggerChoices(const AnalysisSettings& settings)
{
    TriggerChoices choices;
    for (const TriggerPtr& trigger : settings.triggers.triggers) {
        if (!trigger)
            continue;
        choices.triggers.push_back(trigger);
        switch (trigger->kind()) {
        case TriggerType::slope:
            choices.labels.push_back(triggerDisplayName(static_cast<const SlopeTrigger&>(*trigger)));
            break;
        case TriggerType::freeRun:
            choices.labels.push_back("Free Run");
            break;
        case TriggerType::none:
            choices.labels.push_back("--");
            break;
        }
    }
    choices.triggers.push_back(nullptr);
    choices.labels.push_back("--");
    return choices;
}

// Returns a reference to the settings' own pointer, so that apply can assign through it. Any mode
// other than Acoustic gets the vibration condition.
RecordStartConditionPtr& storedStartCondition(AnalysisSettings& settings, RecordAppMode mode)
{
    return mode == RecordAppMode::Acoustic ? settings.recStartAc : settings.recStartVib;
}

RecordStopConditionPtr& storedStopCondition(AnalysisSettings& settings, RecordAppMode mode)
{
    return mode == RecordAppMode::Acoustic ? settings.recStopAc : settings.recStopVib;
}

// --- the editor both sides share --------------------------------------------------------------------------

ConditionEditor::ConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount)
    : settings(settings), mode(mode), inputCount(inputCount)
{
}

// The type row comes first; the others follow from the pointers in fields(). A delay or length
// adds one number row, a trigger condition adds the trigger and reference input rows, and a
// condition by the user adds nothing.
std::vector<ConditionRow> ConditionEditor::rows(const AppLocalizations& l) const
{
    const Fields f = fields();
    std::vector<ConditionRow> rows;
    rows.push_back(choiceRow(ConditionRow::Kind::type, std::string(localized(l, "Type", "类型")), typeLabels(l), f.type));
    if (f.number) {
        const NumberField field = numberField(l);
        ConditionRow row;
        row.kind = field.kind;
        row.label = field.label;
        row.valueText = std::to_string(*f.number);
        row.spec.isInteger = true;
        row.spec.min = field.min;
        row.spec.max = field.max;
        rows.push_back(std::move(row));
    }
    // Both pointers are needed, as both rows are built here and the second dereferences refInput.
    if (f.trigger && f.refInput) {
        const TriggerChoices choices = triggerChoices(settings);
        int current = -1;
        for (std::size_t i = 0; i < choices.triggers.size(); ++i) {
            const TriggerPtr& t = choices.triggers[i];
            // Triggers are compared by value, not by address, and the first equal one is marked.
            // No trigger matches only the closing null entry. A trigger that is no longer in the
            // settings matches nothing, so current stays -1 and the row shows "--" without a mark.
            const bool equal = t ? *f.trigger && *t == **f.trigger : !*f.trigger;
            if (equal) {
                current = static_cast<int>(i);
                break;
            }
        }
        rows.push_back(choiceRow(ConditionRow::Kind::trigger, std::string(localized(l, "Trigger", "触发")),
                                 choices.labels, current));
        std::vector<std::string> inputs;
        for (int n = 1; n <= inputCount; ++n)
            inputs.push_back(std::to_string(n));
        // Inputs are stored from 0 and shown from 1. With two inputs and a stored 3, the choices
        // are "1" and "2", none is marked, and the text becomes "4" instead of "--".
        ConditionRow input = choiceRow(ConditionRow::Kind::referenceInput,
                                       std::string(localized(l, "Reference Input", "参考输入")), inputs, *f.refInput);
        // A stored input beyond the sensor's inputs is shown by its number.
        input.valueText = std::to_string(*f.refInput + 1);
        rows.push_back(std::move(input));
    }
    return rows;
}

// Positions out of range and rows that the present condition lacks return false and leave the copy
// alone.
bool ConditionEditor::choose(ConditionRow::Kind row, int position)
{
    // Handled before fields() is called, since startFrom replaces the object its pointers would
    // point into.
    if (row == ConditionRow::Kind::type) {
        if (position < 0 || position >= typeCount)
            return false;
        // Choosing a type, also the shown one, starts from its defaults.
        startFrom(position);
        return true;
    }
    const Fields f = fields();
    if (row == ConditionRow::Kind::trigger && f.trigger) {
        // The list is built again from the settings, so the position is right only while the
        // triggers are the same as when the rows were built. The last position stores null, which
        // is no trigger.
        const TriggerChoices choices = triggerChoices(settings);
        if (position < 0 || static_cast<std::size_t>(position) >= choices.triggers.size())
            return false;
        *f.trigger = choices.triggers[static_cast<std::size_t>(position)];
        return true;
    }
    if (row == ConditionRow::Kind::referenceInput && f.refInput) {
        if (position < 0 || position >= inputCount)
            return false;
        *f.refInput = position;
        return true;
    }
    return false;
}

// A number outside the range is pulled to the nearest limit, not refused: a delay of 5000 becomes
// 3600 and a length of 0 becomes 1.
bool ConditionEditor::enter(ConditionRow::Kind row, const std::optional<NumberInputValue>& value)
{
    const Fields f = fields();
    const auto n = integerOf(value);
    if (!f.number || !n)
        return false;
    // The range does not depend on the language.
    const NumberField field = numberField(AppLocalizations::english());
    // An answer for another row, such as a delay given to the stop editor, is refused.
    if (row != field.kind)
        return false;
    *f.number = std::clamp(*n, field.min, field.max);
    return true;
}

// --- the start condition ----------------------------------------------------------------------------------

StartConditionEditor::StartConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount)
    : ConditionEditor(settings, mode, inputCount),
      copy(storedStartCondition(settings, mode) ? copyStartCondition(*storedStartCondition(settings, mode))
                                                : newStartCondition(RecordStartConditionType::startByUser))
{
}

std::string StartConditionEditor::title(const AppLocalizations& l) const
{
    return std::string(localized(l, "Start Condition", "开始条件"));
}

// Replaces the stored pointer instead of writing into the old condition, since the type may have
// changed.
void StartConditionEditor::apply()
{
    storedStartCondition(settings, mode) = copy;
}

// Reads the settings and not the copy, so edits reach the recorder only after apply.
void StartConditionEditor::handStoredConditionTo(Recorder& recorder) const
{
    recorder.startCondition = storedStartCondition(settings, mode);
}

// The type number is the enum's value and also the position marked in the type row. A start by the
// user matches neither cast, so the pointers stay null and only the type row is shown.
ConditionEditor::Fields StartConditionEditor::fields() const
{
    Fields f;
    f.type = static_cast<int>(copy->kind());
    if (auto* d = dynamic_cast<DelayedStartCondition*>(copy.get())) {
        f.number = &d->delay;
    } else if (auto* t = dynamic_cast<TriggerStartCondition*>(copy.get())) {
        f.trigger = &t->trigger;
        f.refInput = &t->refInput;
    }
    return f;
}

// The order must follow the enum's values, because startFrom casts the chosen position back to the
// enum.
std::vector<std::string> StartConditionEditor::typeLabels(const AppLocalizations& l) const
{
    std::vector<std::string> labels;
    for (auto type : {RecordStartConditionType::startByUser, RecordStartConditionType::startByTrigger,
                      RecordStartConditionType::startAfterSeconds})
        labels.push_back(startConditionTypeLabel(l, type));
    return labels;
}

ConditionEditor::NumberField StartConditionEditor::numberField(const AppLocalizations& l) const
{
    // A delay may be 0, unlike the length of the stop condition, which starts at 1.
    return {ConditionRow::Kind::delay, std::string(localized(l, "Delay", "延迟")) + " (s)", 0, 3600};
}

// Expects a position that choose has checked. The delay or trigger entered before is dropped with
// the old copy.
void StartConditionEditor::startFrom(int type)
{
    copy = newStartCondition(static_cast<RecordStartConditionType>(type));
}

// --- the stop condition -----------------------------------------------------------------------------------

StopConditionEditor::StopConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount)
    : ConditionEditor(settings, mode, inputCount),
      copy(storedStopCondition(settings, mode) ? copyStopCondition(*storedStopCondition(settings, mode))
                                               : newStopCondition(RecordStopConditionType::stopByUser))
{
}

std::string StopConditionEditor::title(const AppLocalizations& l) const
{
    return std::string(localized(l, "Stop Condition", "停止条件"));
}

void StopConditionEditor::apply()
{
    storedStopCondition(settings, mode) = copy;
}

// Passes on what the settings hold, so a dialog left without apply does not affect the recorder.
void StopConditionEditor::handStoredConditionTo(Recorder& recorder) const
{
    recorder.stopCondition = storedStopCondition(settings, mode);
}

// As on the start side, at most one group is set: the number for a fixed length, or the trigger
// with its reference input.
ConditionEditor::Fields StopConditionEditor::fields() const
{
    Fields f;
    f.type = static_cast<int>(copy->kind());
    if (auto* len = dynamic_cast<LengthStopCondition*>(copy.get())) {
        f.number = &len->len;
    } else if (auto* t = dynamic_cast<TriggerStopCondition*>(copy.get())) {
        f.trigger = &t->trigger;
        f.refInput = &t->refInput;
    }
    return f;
}

// The order differs from the start side: position 1 is the fixed length here but the trigger
// there. It must match the enum's values for the cast in startFrom.
std::vector<std::string> StopConditionEditor::typeLabels(const AppLocalizations& l) const
{
    std::vector<std::string> labels;
    for (auto type : {RecordStopConditionType::stopByUser, RecordStopConditionType::fixedLength,
                      RecordStopConditionType::stopByTrigger})
        labels.push_back(stopConditionTypeLabel(l, type));
    return labels;
}

ConditionEditor::NumberField StopConditionEditor::numberField(const AppLocalizations& l) const
{
    // The kind must be the one enter receives from the row, or the typed length is refused.
    return {ConditionRow::Kind::length, std::string(localized(l, "Time Length", "时长")) + "(s)", 1, 3600};
}

void StopConditionEditor::startFrom(int type)
{
    copy = newStopCondition(static_cast<RecordStopConditionType>(type));
}

} // namespace sonvarex::ui
