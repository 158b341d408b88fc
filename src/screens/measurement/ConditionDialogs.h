#pragma once
// The modal dialog around a start or stop condition editor: the editor's rows over "Cancel" and "OK".

#include "screens/measurement/ConditionEditors.h"

class QWidget;

namespace sonvarex::ui {

// True for "OK"; false for "Cancel" or a dialog closed another way. The editor holds the edits either way.
bool showConditionDialog(QWidget* parent, const AppLocalizations& localizations, ConditionEditor& editor);

} // namespace sonvarex::ui
