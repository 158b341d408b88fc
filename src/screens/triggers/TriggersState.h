#pragma once
// The triggers list and the trigger editor without their windows: the list entries' texts, adding and
// removing user triggers, and the edits of one slope trigger with their bounds.

#include <cstdint>
#include <string>

#include "model/AppLocalizations.h"
#include "model/Trigger.h"

namespace sonvarex {

struct TriggerListItem {
    std::string title;
    std::string subtitle;
};

TriggerListItem triggerListItem(const Trigger& trigger, const AppLocalizations& l);
// The editor's title: a slope trigger's display name, else the kind's own name.
std::string triggerTitle(const Trigger& trigger, const AppLocalizations& l);

// A slope trigger with the defaults and the list's next id; the list is not changed.
SlopeTriggerPtr newSlopeTrigger(const TriggerList& list);
// A trigger whose editor closed without deleting it joins the list, and the next id moves past it.
void appendNewTrigger(TriggerList& list, const TriggerPtr& trigger);
// Removes the user trigger at position; the next id stays, so a deleted id is never given again.
bool removeTriggerAt(TriggerList& list, std::size_t position);

// The editor's changes; whole numbers are brought into their bounds.
void setTriggerDelay(SlopeTrigger& trigger, std::int64_t milliseconds);
void setTriggerHolding(SlopeTrigger& trigger, std::int64_t milliseconds);

// ":/images/slope_positive.svg", with "_zh" before ".svg" for the Chinese texts.
std::string slopeImagePath(SlopeType slope, const AppLocalizations& l);

} // namespace sonvarex
