/*
 * Builds a modal question from a FormDialog, a line edit and an optional range line, waits in
 * exec(), then returns the field's raw text for the caller to parse.
 */
#include "forms/TextInputDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/Texts.h"
#include "forms/AppTextStyles.h"
#include "forms/FormDialog.h"

namespace sonvarex::ui {

std::optional<QString> showTextInputDialog(QWidget* parent, const AppLocalizations& localizations, const QString& title,
                                           const QString& initialText, const NumberInputSpec& spec)
{
    FormDialog frame(parent, title);
    QDialog* dialog = frame.widget();

    auto* field = new QLineEdit(initialText, dialog);
    // This is just a hint to an input method; other characters can still be typed, so a numeric
    // spec does not guarantee a numeric result.
    if (spec.isInteger || spec.isDecimal)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    frame.body()->addWidget(field);
    const QString range = toQString(rangeLabel(spec));
    if (!range.isEmpty()) {
        auto* rangeView = new QLabel(range, dialog);
        rangeView->setObjectName(QStringLiteral("rangeLabel"));
        AppTextStyles::of(dialog).valueStyle.applyTo(rangeView);
        frame.body()->addWidget(rangeView);
    }
    frame.addButton(okText(localizations), {}, true);

    field->setFocus();
    if (!frame.exec())
        return std::nullopt;
    return field->text();
}

} // namespace sonvarex::ui
