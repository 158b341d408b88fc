/*
 * Both selectors ask a callback before a new value stays. The drop-down has already changed its
 * display when its callback runs, so it restores the accepted index on refusal; the tile changes
 * its label only after the picker answers. Either callback may destroy the widget, so both guard
 * themselves before touching members again.
 */
#include "forms/ValueSelectors.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "forms/RowSupport.h"

namespace sonvarex::ui {

ValueDropdown::ValueDropdown(const QStringList& entries, int currentPosition, std::function<bool(int position)> onSelect,
                             QWidget* parent)
    : QComboBox(parent), onSelect(std::move(onSelect))
{
    addItems(entries);
    // With three entries, position 3 becomes -1, which a combo box shows as no selection.
    accepted = currentPosition >= 0 && currentPosition < count() ? currentPosition : -1;
    setCurrentIndex(accepted);
    // The member is tested because the parameter of the same name has been moved from.
    setEnabled(static_cast<bool>(this->onSelect));
    // activated: the user's choices only, never our own setCurrentIndex.
    connect(this, &QComboBox::activated, this, &ValueDropdown::choose);
}

void ValueDropdown::choose(int position)
{
    QPointer<ValueDropdown> self(this);
    bool taken = false;
    // The local copy keeps the callable alive if the callback deletes this widget.
    const auto check = onSelect;
    rows::runGuarded(this, [&] { taken = check && check(position); });
    if (!self)
        return;
    if (taken)
        accepted = position;
    setCurrentIndex(accepted);
}

ValuePickerTile::ValuePickerTile(const QString& title, const QString& value,
                                 std::function<std::optional<QString>(const QString& current)> pick, QWidget* parent)
    : TappableRow(parent), pick(std::move(pick))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);
    // The small and the medium body style: the value reads larger than its title.
    auto* titleLabel = new QLabel(title, this);
    QFont small = font();
    // pointSizeF() is -1 for a font sized in pixels; such a font stays unchanged.
    if (small.pointSizeF() > 1)
        small.setPointSizeF(small.pointSizeF() - 1);
    titleLabel->setFont(small);
    valueLabel = new QLabel(value, this);
    valueLabel->setFont(font());
    valueLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addWidget(valueLabel);
    setTappable(static_cast<bool>(this->pick));
}

QString ValuePickerTile::value() const
{
    return valueLabel->text();
}

void ValuePickerTile::act()
{
    QPointer<ValuePickerTile> self(this);
    const auto picker = pick;
    const auto chosen = picker(valueLabel->text());
    if (self && chosen)
        valueLabel->setText(*chosen);
}

} // namespace sonvarex::ui

#include "moc_ValueSelectors.cpp"
