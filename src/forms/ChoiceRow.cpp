#include "forms/ChoiceRow.h"

#include <QPointer>

#include "forms/ChoiceDialog.h"
#include "forms/RowSupport.h"

namespace sonvarex::ui {

ChoiceRow::ChoiceRow(const QString& label, ChoicePresentation presentation, std::function<void(int position)> onSelected,
                     const QString& hint, QWidget* parent)
    : TappableRow(parent), label(label), presentation(std::move(presentation)), onSelected(std::move(onSelected))
{
    rows::buildLabelOverValue(this, label, this->presentation.valueText, hint);
    setTappable(static_cast<bool>(this->onSelected));
}

QString ChoiceRow::valueText() const
{
    return presentation.valueText;
}

void ChoiceRow::act()
{
    QPointer<ChoiceRow> self(this);
    const auto position = showChoiceDialog(this, label, presentation.rowTexts, presentation.marked);
    if (!self || !position)
        return;
    // A copy: the caller's redraw may delete this row while its action runs.
    const auto action = onSelected;
    if (action)
        action(*position);
}

} // namespace sonvarex::ui

#include "moc_ChoiceRow.cpp"
