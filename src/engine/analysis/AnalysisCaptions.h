#pragma once
// The one-line captions that describe how an analysis is set up, for the FFT view and for the band view, and
// the unit text of a transducer link that playback and export share.

#include <string>

#include "model/AnalysisSettings.h"
#include "model/AppLocalizations.h"
#include "model/Enumerations.h"
#include "model/Sensor.h"

namespace sonvarex {

class LiveAnalysis;

// "48000 Hz, 24bits, 12800 lines, Hanning, Exp: 10, Integral" (the calculus only when there is one). Without
// settings the line count is 0 and the window and averaging parts are empty, their separators kept.
std::string fftCaption(const AppLocalizations& texts, int rate, SampleFormat format, const AnalysisSettings* settings);
// "48000 Hz, 24bits, Power, A"; without settings the last two parts are empty.
std::string cpbCaption(const AppLocalizations& texts, int rate, SampleFormat format, const AnalysisSettings* settings);

// At the analysis rate, with the analysis's own settings copy.
std::string fftCaption(const AppLocalizations& texts, const LiveAnalysis& analysis);
std::string cpbCaption(const AppLocalizations& texts, const LiveAnalysis& analysis);

// "in/measured" (the stored transducer's units, else the link's own); the measured unit alone when the input
// unit is empty, as in the links a recording stores.
std::string linkUnitText(const TransducerLink& link);

} // namespace sonvarex
