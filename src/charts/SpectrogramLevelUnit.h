#pragma once
// What a spectrogram's levels are, for its colour scale and its cursor: "dB re 1 um/s^2, peak".

#include <string>

#include "model/AppLocalizations.h"
#include "model/Enumerations.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

// The level of spectrum values of a signal in signalUnit, as spectrumLevel takes them: "dB re " the reference of
// the unit's quantity (1 of the unit itself for a quantity without one), "dBFS" for a signal of no known unit
// (an input not calibrated), then the spectrum unit in the page's language ("peak" for the amplitude).
std::string spectrogramLevelUnit(const AppLocalizations& l, const std::string& signalUnit, SpectrumUnit spectrumUnit,
                                 const PreferencesStore& preferences);

} // namespace sonvarex::ui
