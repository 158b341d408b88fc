#pragma once
// Run-time evaluation of triggers over a continuing stream of sample blocks: slope crossings, free-run
// positions, and the one-line description of a slope trigger.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/Trigger.h"

namespace sonvarex {

// Absolute sample positions, ascending. The first count samples are examined; base is the absolute index
// of samples[0]. Advances the trigger's state; a plain trigger gives none.
std::vector<std::int64_t> triggerPositions(Trigger& trigger, std::span<const double> samples, std::int64_t count,
                                           std::int64_t base, int rate);
std::vector<std::int64_t> slopeCrossings(SlopeTrigger& trigger, std::span<const double> samples,
                                         std::int64_t count, std::int64_t base, int rate);
// Positions whose step samples end at or before end. A step of 0 or less gives none.
std::vector<std::int64_t> freeRunPositions(FreeRunTrigger& trigger, std::int64_t end);

// "Positive Slope, Threshold: 0.5, Hysteresis: 0.2, Delay: 0 ms, Holding: 1000 ms" in the locale's words.
std::string triggerDescription(const SlopeTrigger& trigger, const AppLocalizations& localizations);

} // namespace sonvarex
