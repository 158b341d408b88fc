#pragma once
// The spectrogram's "Colour Scale" dialog: the span (live only), an automatic or a typed top, and the range.

#include <optional>

#include "model/AppLocalizations.h"

class QWidget;

namespace sonvarex::ui {

struct SpectrogramViewSettings;

// The settings as the user accepted them, or none when the dialog was cancelled or went with its parent while it
// ran (the parent is then gone too). shownTop is where a switch to a manual top starts.
std::optional<SpectrogramViewSettings> editSpectrogramViewSettings(QWidget* parent,
                                                                   const AppLocalizations& localizations,
                                                                   const SpectrogramViewSettings& current,
                                                                   bool showSpan, double shownTop);

} // namespace sonvarex::ui
