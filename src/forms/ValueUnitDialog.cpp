/*
 * Edits a level reference on a pending copy, so the caller's reference is untouched whatever
 * happens in the dialog. Typing and unit choices write into that copy as they occur, and "OK"
 * checks its value before letting the dialog close. After exec() the copy is returned, or nothing
 * when the dialog was dismissed.
 */
#include "forms/ValueUnitDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/Texts.h"
#include "ui/Theme.h"
#include "forms/AppTextStyles.h"
#include "forms/FormDialog.h"
#include "forms/NumberInput.h"
#include "forms/ValueSelectors.h"
#include "model/NumberText.h"
#include "model/UnitRegistry.h"

namespace sonvarex::ui {

std::string levelReferenceValueError(const AppLocalizations& localizations, double value)
{
    // The finite test matters beside the sign test: positive infinity is above 0 and would
    // otherwise pass.
    if (std::isfinite(value) && value > 0)
        return {};
    return std::string(localized(localizations, "The value must be above 0", "数值必须大于0"));
}

void PendingLevelReference::typeValue(std::string_view text)
{
    // A half-typed text that does not parse leaves the last good value in place, and that value is
    // what "OK" checks and returns.
    if (const auto value = parseDecimalText(text); value && std::isfinite(*value))
        pending_.v = *value;
}

std::string PendingLevelReference::acceptError(const AppLocalizations& localizations) const
{
    return levelReferenceValueError(localizations, pending_.v);
}

std::optional<LevelReference> showValueUnitDialog(QWidget* parent, const AppLocalizations& localizations,
                                                  const QString& title, const LevelReference& reference,
                                                  std::string_view quantity)
{
    FormDialog frame(parent, title);
    QDialog* dialog = frame.widget();
    QVBoxLayout* body = frame.body();
    const auto styles = AppTextStyles::of(dialog);
    // Shared ownership lets the signal handlers keep the pending copy alive for as long as they
    // exist, while this function still reads it after exec().
    auto pending = std::make_shared<PendingLevelReference>(reference);

    auto* valueCaption = new QLabel(QStringLiteral("Value"), dialog);
    body->addWidget(valueCaption);
    auto* field = new QLineEdit(toQString(realText(reference.v)), dialog);
    field->setObjectName(QStringLiteral("valueField"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    valueCaption->setBuddy(field);
    body->addWidget(field);
    QObject::connect(field, &QLineEdit::textChanged, dialog,
                     [pending](const QString& text) { pending->typeValue(toStdString(text)); });
    auto* error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("valueError"));
    TextStyle{styles.labelStyle.font, redColor}.applyTo(error);
    error->hide();
    body->addWidget(error);

    body->addSpacing(8);
    body->addWidget(new QLabel(QStringLiteral("Unit"), dialog));
    std::vector<std::string> units;
    if (const auto defs = unitsOf(unitRegistry(), quantity)) {
        for (const UnitDef& unit : *defs)
            units.push_back(unit.name);
    }
    // If the quantity is unknown or does not list the reference's unit, start stays -1 and the
    // drop-down shows no selection. The pending unit remains the reference's until another is
    // chosen.
    int start = -1;
    QStringList unitTexts;
    for (std::size_t i = 0; i < units.size(); ++i) {
        unitTexts.push_back(toQString(units[i]));
        if (units[i] == reference.u)
            start = static_cast<int>(i);
    }
    auto* dropdown = new ValueDropdown(unitTexts, start,
                                       [pending, units](int position) {
                                           // The negative test comes first because -1 cast to
                                           // size_t would be a huge number. Returning true makes
                                           // the drop-down keep the choice.
                                           if (position < 0 || static_cast<std::size_t>(position) >= units.size())
                                               return false;
                                           pending->chooseUnit(units[static_cast<std::size_t>(position)]);
                                           return true;
                                       },
                                       dialog);
    body->addWidget(dropdown);

    frame.addButton(
        okText(localizations),
        [&frame, error, pending, &localizations] {
            const std::string refusal = pending->acceptError(localizations);
            // An empty refusal means the value is acceptable; otherwise accept() is not called and
            // the message appears.
            if (refusal.empty()) {
                frame.accept();
                return;
            }
            error->setText(toQString(refusal));
            error->show();
        },
        true);

    field->setFocus();
    if (!frame.exec())
        return std::nullopt;
    return pending->pending();
}

} // namespace sonvarex::ui
