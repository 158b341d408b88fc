#pragma once
// The kinds of analysis page and their views, and what each kind analyses and records with.

#include "engine/analysis/ProcessingChain.h"
#include "model/Enumerations.h"

namespace sonvarex::ui {

// Every decision over these is a switch without a default, so that a new kind or view is a warning at each
// place that has to decide it.
enum class AnalysisKind { acoustic, vibration };

// The views of an analysis page, in the order of its tabs: the time chart, the spectrum or band chart, the
// spectrogram, the sound level meter survey's history.
enum class AnalysisView { time, spectrum, spectrogram, history };

// The chains a page of the kind analyses with, and the recorder's mode.
ChainKind chainKindOf(AnalysisKind kind);
RecordAppMode recordModeOf(AnalysisKind kind);

} // namespace sonvarex::ui
