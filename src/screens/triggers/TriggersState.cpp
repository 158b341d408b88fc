#include "screens/triggers/TriggersState.h"

#include <algorithm>

#include "engine/analysis/TriggerEvaluation.h"
#include "model/EnumerationLabels.h"

namespace sonvarex {

TriggerListItem triggerListItem(const Trigger& trigger, const AppLocalizations& l)
{
    switch (trigger.kind()) {
    case TriggerType::slope: {
        const auto& slope = static_cast<const SlopeTrigger&>(trigger);
        return {triggerDisplayName(slope), triggerDescription(slope, l)};
    }
    case TriggerType::freeRun:
        return {std::string(localized(l, "Free Run", "自由运行")), {}};
    case TriggerType::none:
        break;
    }
    return {"Never used empty trigger", {}};
}

std::string triggerTitle(const Trigger& trigger, const AppLocalizations& l)
{
    return triggerListItem(trigger, l).title;
}

SlopeTriggerPtr newSlopeTrigger(const TriggerList& list)
{
    return std::static_pointer_cast<SlopeTrigger>(makeTrigger(TriggerType::slope, list.nextId));
}

void appendNewTrigger(TriggerList& list, const TriggerPtr& trigger)
{
    ++list.nextId;
    list.triggers.push_back(trigger);
}

bool removeTriggerAt(TriggerList& list, std::size_t position)
{
    if (position >= list.triggers.size())
        return false;
    list.triggers.erase(list.triggers.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

void setTriggerDelay(SlopeTrigger& trigger, std::int64_t milliseconds)
{
    trigger.delay = static_cast<int>(std::clamp<std::int64_t>(milliseconds, minTriggerDelay, maxTriggerDelay));
}

void setTriggerHolding(SlopeTrigger& trigger, std::int64_t milliseconds)
{
    trigger.holding = static_cast<int>(std::clamp<std::int64_t>(milliseconds, minTriggerHolding, maxTriggerHolding));
}

std::string slopeImagePath(SlopeType slope, const AppLocalizations& l)
{
    std::string path = slope == SlopeType::Positive ? ":/images/slope_positive" : ":/images/slope_negative";
    if (isChinese(l))
        path += "_zh";
    return path + ".svg";
}

} // namespace sonvarex
