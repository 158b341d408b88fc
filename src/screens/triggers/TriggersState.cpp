/*
 * Turns triggers into the texts the pages show, and typed text into changes of a slope trigger.
 * Each enter function parses first and writes the field only when the text is accepted, returning
 * an empty string then and a refusal in the page's language otherwise. Creating a trigger and
 * adding it to the list are separate steps, so a new one can be edited or dropped before the list
 * knows of it.
 */
#include "screens/triggers/TriggersState.h"

#include <algorithm>
#include <string_view>

#include "engine/analysis/TriggerEvaluation.h"
#include "model/EnumerationLabels.h"

namespace sonvarex {

TriggerListItem triggerListItem(const Trigger& trigger, const AppLocalizations& l)
{
    switch (trigger.kind()) {
    case TriggerType::slope: {
        // The static cast relies on kind() answering slope for SlopeTrigger objects only.
        const auto& slope = static_cast<const SlopeTrigger&>(trigger);
        return {triggerDisplayName(slope), triggerDescription(slope, l)};
    }
    case TriggerType::freeRun:
        return {std::string(localized(l, "Free Run", "自由运行")), {}};
    case TriggerType::none:
        break;
    }
    // Reached for none and for any value without a case. Standing after the switch rather than in
    // a default, it lets compilers warn when a new trigger type has no case.
    return {"Never used empty trigger", {}};
}

std::string triggerTitle(const Trigger& trigger, const AppLocalizations& l)
{
    // Taken from the list entry, so the row and the editor's title cannot differ.
    return triggerListItem(trigger, l).title;
}

SlopeTriggerPtr newSlopeTrigger(const TriggerList& list)
{
    // Two calls without an appendNewTrigger between them give two triggers with the same id.
    return std::static_pointer_cast<SlopeTrigger>(makeTrigger(TriggerType::slope, list.nextId));
}

void appendNewTrigger(TriggerList& list, const TriggerPtr& trigger)
{
    // Matches the id handed out by newSlopeTrigger: a trigger made while nextId was 7 carries 7,
    // and the next one will get 8. Call it once for each trigger that is kept.
    ++list.nextId;
    list.triggers.push_back(trigger);
}

bool removeTriggerAt(TriggerList& list, std::size_t position)
{
    // Erasing at the end position is undefined, so a position equal to the size is refused too.
    // After a removal the later entries move down by one, and positions kept elsewhere no longer
    // fit.
    if (position >= list.triggers.size())
        return false;
    list.triggers.erase(list.triggers.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

ui::NumberInputSpec triggerDelaySpec()
{
    // Both limits must be set, here and for the holding time, because enterWhole reads them
    // without checking.
    return {true, false, minTriggerDelay, maxTriggerDelay};
}

ui::NumberInputSpec triggerHoldingSpec()
{
    return {true, false, minTriggerHolding, maxTriggerHolding};
}

namespace {

std::string enterReal(double& field, const std::string& text, std::string_view refusal)
{
    const auto value = ui::parseDecimalText(text);
    if (!value)
        return std::string(refusal);
    field = *value;
    return "";
}

// "<what> must be a whole number of ms from <min> to <max>.", the limits those of the input.
std::string enterWhole(int& field, const std::string& text, const ui::NumberInputSpec& spec, const AppLocalizations& l,
                       std::string_view what)
{
    const auto value = ui::parseIntegerText(text);
    // Both limits are allowed values. The range is checked before the cast, so a number too large
    // for an int is refused rather than cut down.
    if (value && *value >= *spec.min && *value <= *spec.max) {
        field = static_cast<int>(*value);
        return "";
    }
    // The limits are doubles; printed directly, 100 would read "100.000000".
    const auto bound = [](double limit) { return std::to_string(static_cast<std::int64_t>(limit)); };
    // With limits 0 and 100 the English text reads "The delay must be a whole number of ms from 0
    // to 100."; in Chinese the unit comes after the numbers, in the last piece.
    return std::string(what) + std::string(localized(l, " must be a whole number of ms from ", "必须是 ")) +
           bound(*spec.min) + std::string(localized(l, " to ", " 到 ")) + bound(*spec.max) +
           std::string(localized(l, ".", " 之间的整数(ms)。"));
}

} // namespace

std::string enterTriggerThreshold(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text)
{
    return enterReal(trigger.threshold, text, localized(l, "The threshold must be a number.", "阈值必须是数字。"));
}

std::string enterTriggerHysteresis(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text)
{
    return enterReal(trigger.hysteresis, text, localized(l, "The hysteresis must be a number.", "迟滞必须是数字。"));
}

std::string enterTriggerDelay(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text)
{
    // The same limits the dialog is opened with, so hint and refusal agree.
    return enterWhole(trigger.delay, text, triggerDelaySpec(), l, localized(l, "The delay", "延迟"));
}

std::string enterTriggerHolding(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text)
{
    return enterWhole(trigger.holding, text, triggerHoldingSpec(), l, localized(l, "The holding time", "保持时间"));
}

std::string slopeImagePath(SlopeType slope, const AppLocalizations& l)
{
    // Any slope but Positive gets the negative picture; with Chinese texts that is
    // ":/images/slope_negative_zh.svg".
    std::string path = slope == SlopeType::Positive ? ":/images/slope_positive" : ":/images/slope_negative";
    if (isChinese(l))
        path += "_zh";
    return path + ".svg";
}

} // namespace sonvarex
