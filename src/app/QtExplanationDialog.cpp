#include "app/QtExplanationDialog.h"

#include "ui/Texts.h"
#include "forms/ConfirmDialog.h"

namespace sonvarex::ui {

bool QtExplanationDialog::show(UiContext&, std::string_view title, std::string_view text, std::string_view cancelLabel,
                               std::string_view okLabel)
{
    return showConfirmDialog(parent, toQString(title), toQString(text), toQString(cancelLabel), toQString(okLabel))
        .value_or(false);
}

} // namespace sonvarex::ui
