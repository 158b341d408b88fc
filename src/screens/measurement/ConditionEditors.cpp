#include "screens/measurement/ConditionEditors.h"

#include <algorithm>
#include <variant>

#include "screens/measurement/RecordControlState.h"

namespace sonvarex::ui {

namespace {

// The working copy: a new condition of the same kind; a trigger condition keeps the same trigger object.
RecordStartConditionPtr workingCopy(const RecordStartConditionPtr& stored)
{
    if (const auto* t = dynamic_cast<const TriggerStartCondition*>(stored.get())) {
        auto copy = std::make_shared<TriggerStartCondition>();
        copy->trigger = t->trigger;
        copy->refInput = t->refInput;
        return copy;
    }
    if (const auto* d = dynamic_cast<const DelayedStartCondition*>(stored.get())) {
        auto copy = std::make_shared<DelayedStartCondition>();
        copy->delay = d->delay;
        return copy;
    }
    return std::make_shared<UserStartCondition>();
}

RecordStopConditionPtr workingCopy(const RecordStopConditionPtr& stored)
{
    if (const auto* t = dynamic_cast<const TriggerStopCondition*>(stored.get())) {
        auto copy = std::make_shared<TriggerStopCondition>();
        copy->trigger = t->trigger;
        copy->refInput = t->refInput;
        return copy;
    }
    if (const auto* l = dynamic_cast<const LengthStopCondition*>(stored.get())) {
        auto copy = std::make_shared<LengthStopCondition>();
        copy->len = l->len;
        return copy;
    }
    return std::make_shared<UserStopCondition>();
}

std::optional<int> integerOf(const std::optional<NumberInputValue>& value)
{
    if (!value)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&*value))
        return static_cast<int>(*i);
    return std::nullopt;
}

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

ConditionRow numberRow(ConditionRow::Kind kind, std::string label, int value, int min, int max)
{
    ConditionRow row;
    row.kind = kind;
    row.label = std::move(label);
    row.valueText = std::to_string(value);
    row.spec.isInteger = true;
    row.spec.min = min;
    row.spec.max = max;
    return row;
}

// The trigger row and the reference input row of a trigger condition.
template <class Condition>
void appendTriggerRows(std::vector<ConditionRow>& rows, const AppLocalizations& l, const AnalysisSettings& settings,
                       const Condition& condition, int inputCount)
{
    const TriggerChoices choices = triggerChoices(settings);
    int current = -1;
    for (std::size_t i = 0; i < choices.triggers.size(); ++i) {
        const TriggerPtr& t = choices.triggers[i];
        const bool equal = t ? condition.trigger && *t == *condition.trigger : !condition.trigger;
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
    ConditionRow input = choiceRow(ConditionRow::Kind::referenceInput,
                                   std::string(localized(l, "Reference Input", "参考输入")), inputs,
                                   condition.refInput);
    // A stored input beyond the sensor's inputs is shown by its number.
    input.valueText = std::to_string(condition.refInput + 1);
    rows.push_back(std::move(input));
}

template <class Condition>
bool chooseTriggerRow(Condition& condition, const AnalysisSettings& settings, ConditionRow::Kind row, int position,
                      int inputCount)
{
    if (row == ConditionRow::Kind::trigger) {
        const TriggerChoices choices = triggerChoices(settings);
        if (position < 0 || static_cast<std::size_t>(position) >= choices.triggers.size())
            return false;
        condition.trigger = choices.triggers[static_cast<std::size_t>(position)];
        return true;
    }
    if (row == ConditionRow::Kind::referenceInput) {
        if (position < 0 || position >= inputCount)
            return false;
        condition.refInput = position;
        return true;
    }
    return false;
}

} // namespace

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

RecordStartConditionPtr& storedStartCondition(AnalysisSettings& settings, RecordAppMode mode)
{
    return mode == RecordAppMode::Acoustic ? settings.recStartAc : settings.recStartVib;
}

RecordStopConditionPtr& storedStopCondition(AnalysisSettings& settings, RecordAppMode mode)
{
    return mode == RecordAppMode::Acoustic ? settings.recStopAc : settings.recStopVib;
}

StartConditionEditor::StartConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount)
    : settings(settings), mode(mode), inputCount(inputCount), copy(workingCopy(storedStartCondition(settings, mode)))
{
}

std::vector<ConditionRow> StartConditionEditor::rows(const AppLocalizations& l) const
{
    std::vector<ConditionRow> rows;
    const std::vector<RecordStartConditionType> types{RecordStartConditionType::startByUser,
                                                      RecordStartConditionType::startByTrigger,
                                                      RecordStartConditionType::startAfterSeconds};
    std::vector<std::string> labels;
    for (auto type : types)
        labels.push_back(startConditionTypeLabel(l, type));
    rows.push_back(choiceRow(ConditionRow::Kind::type, std::string(localized(l, "Type", "类型")), labels,
                             static_cast<int>(copy->kind())));
    if (const auto* d = dynamic_cast<const DelayedStartCondition*>(copy.get()))
        rows.push_back(numberRow(ConditionRow::Kind::delay, std::string(localized(l, "Delay", "延迟")) + " (s)",
                                 d->delay, 0, 3600));
    else if (const auto* t = dynamic_cast<const TriggerStartCondition*>(copy.get()))
        appendTriggerRows(rows, l, settings, *t, inputCount);
    return rows;
}

bool StartConditionEditor::choose(ConditionRow::Kind row, int position)
{
    if (row == ConditionRow::Kind::type) {
        if (position < 0 || position > 2)
            return false;
        // Choosing a type, also the shown one, starts from its defaults.
        copy = newStartCondition(static_cast<RecordStartConditionType>(position));
        return true;
    }
    if (auto* t = dynamic_cast<TriggerStartCondition*>(copy.get()))
        return chooseTriggerRow(*t, settings, row, position, inputCount);
    return false;
}

bool StartConditionEditor::enter(ConditionRow::Kind row, const std::optional<NumberInputValue>& value)
{
    auto* d = dynamic_cast<DelayedStartCondition*>(copy.get());
    const auto n = integerOf(value);
    if (row != ConditionRow::Kind::delay || !d || !n)
        return false;
    d->delay = std::clamp(*n, 0, 3600);
    return true;
}

void StartConditionEditor::apply()
{
    storedStartCondition(settings, mode) = copy;
}

StopConditionEditor::StopConditionEditor(AnalysisSettings& settings, RecordAppMode mode, int inputCount)
    : settings(settings), mode(mode), inputCount(inputCount), copy(workingCopy(storedStopCondition(settings, mode)))
{
}

std::vector<ConditionRow> StopConditionEditor::rows(const AppLocalizations& l) const
{
    std::vector<ConditionRow> rows;
    const std::vector<RecordStopConditionType> types{RecordStopConditionType::stopByUser,
                                                     RecordStopConditionType::fixedLength,
                                                     RecordStopConditionType::stopByTrigger};
    std::vector<std::string> labels;
    for (auto type : types)
        labels.push_back(stopConditionTypeLabel(l, type));
    rows.push_back(choiceRow(ConditionRow::Kind::type, std::string(localized(l, "Type", "类型")), labels,
                             static_cast<int>(copy->kind())));
    if (const auto* len = dynamic_cast<const LengthStopCondition*>(copy.get()))
        rows.push_back(numberRow(ConditionRow::Kind::length,
                                 std::string(localized(l, "Time Length", "时长")) + "(s)", len->len, 1, 3600));
    else if (const auto* t = dynamic_cast<const TriggerStopCondition*>(copy.get()))
        appendTriggerRows(rows, l, settings, *t, inputCount);
    return rows;
}

bool StopConditionEditor::choose(ConditionRow::Kind row, int position)
{
    if (row == ConditionRow::Kind::type) {
        if (position < 0 || position > 2)
            return false;
        copy = newStopCondition(static_cast<RecordStopConditionType>(position));
        return true;
    }
    if (auto* t = dynamic_cast<TriggerStopCondition*>(copy.get()))
        return chooseTriggerRow(*t, settings, row, position, inputCount);
    return false;
}

bool StopConditionEditor::enter(ConditionRow::Kind row, const std::optional<NumberInputValue>& value)
{
    auto* len = dynamic_cast<LengthStopCondition*>(copy.get());
    const auto n = integerOf(value);
    if (row != ConditionRow::Kind::length || !len || !n)
        return false;
    len->len = std::clamp(*n, 1, 3600);
    return true;
}

void StopConditionEditor::apply()
{
    storedStopCondition(settings, mode) = copy;
}

} // namespace sonvarex::ui
