#pragma once
// The modal dialogs around the start and stop condition editors: the editor's rows over "Cancel" and "OK".

#include <QString>

#include "screens/measurement/ConditionEditors.h"

class QWidget;

namespace sonvarex::ui {

// True for "OK"; false for "Cancel" or a dialog closed another way. The editor holds the edits either way.
bool showStartConditionDialog(QWidget* parent, const AppLocalizations& localizations, StartConditionEditor& editor);
bool showStopConditionDialog(QWidget* parent, const AppLocalizations& localizations, StopConditionEditor& editor);

} // namespace sonvarex::ui
