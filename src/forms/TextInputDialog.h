#pragma once
// The modal one-line input: a title, a field holding the initial text with the range label, and "OK".

#include <QString>
#include <optional>

#include "forms/NumberInput.h"
#include "model/AppLocalizations.h"

class QWidget;

namespace sonvarex::ui {

// The field's text at "OK" (the initial text when nothing was typed); none when dismissed. The dialog checks
// nothing: the caller reads the text (applyNumberInput). A numeric mode asks for a numeric keyboard.
std::optional<QString> showTextInputDialog(QWidget* parent, const AppLocalizations& localizations, const QString& title, const QString& initialText,
                                           const NumberInputSpec& spec = {});

} // namespace sonvarex::ui
