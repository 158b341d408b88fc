#pragma once
// The triggers list and the trigger editor without their windows: the list entries' texts, adding and
// removing user triggers, and the edits of one slope trigger with their limits and refusals.

#include <cstdint>
#include <string>

#include "forms/NumberInput.h"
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

// The delay's and the holding time's input in the editor: whole numbers of ms within the limits a stored trigger
// is read with, which the dialogs' hints state.
ui::NumberInputSpec triggerDelaySpec();
ui::NumberInputSpec triggerHoldingSpec();

// The texts typed into the editor's fields: "" when taken, else why the text was refused, in the page's language; a
// refused text leaves the trigger as it was. Threshold and hysteresis take any finite number, delay and holding a
// whole number within the limits of their input.
std::string enterTriggerThreshold(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text);
std::string enterTriggerHysteresis(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text);
std::string enterTriggerDelay(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text);
std::string enterTriggerHolding(SlopeTrigger& trigger, const AppLocalizations& l, const std::string& text);

// ":/images/slope_positive.svg", with "_zh" before ".svg" for the Chinese texts.
std::string slopeImagePath(SlopeType slope, const AppLocalizations& l);

} // namespace sonvarex
