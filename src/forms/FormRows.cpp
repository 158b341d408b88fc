#include "forms/FormRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/Texts.h"
#include "forms/AppTextStyles.h"
#include "forms/RowSupport.h"
#include "forms/TextInputDialog.h"

namespace sonvarex::ui {

LabelValueRow::LabelValueRow(const QString& label, const QString& valueText, std::function<void()> onTap,
                             const QString& hint, QWidget* parent)
    : TappableRow(parent), onTap(std::move(onTap))
{
    rows::buildLabelOverValue(this, label, valueText, hint);
    setTappable(static_cast<bool>(this->onTap));
}

void LabelValueRow::act()
{
    // A copy: the action may redraw the page and delete this row.
    const auto action = onTap;
    if (action)
        action();
}

SwitchRow::SwitchRow(const QString& label, bool state, std::function<void(bool state)> onChanged, QWidget* parent)
    : TappableRow(parent), onChanged(std::move(onChanged))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(8);
    auto* labelView = new QLabel(label, this);
    AppTextStyles::of(this).labelStyle.applyTo(labelView);
    labelView->setWordWrap(true);
    // The label, not a stretch, takes the width up to the switch: a wrapping label left to its size hint
    // breaks at about half the row.
    line->addWidget(labelView, 1);
    box = new QCheckBox(this);
    box->setChecked(state);
    box->setAccessibleName(label);
    line->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this](bool checked) {
        // A copy: the caller's redraw may delete this row while its action runs.
        const auto action = this->onChanged;
        if (action)
            rows::runGuarded(this, [&] { action(checked); });
    });
    setTappable(static_cast<bool>(this->onChanged));
}

void SwitchRow::act()
{
    box->click();
}

MultiCheckRow::MultiCheckRow(const QString& label, const QStringList& texts, const std::vector<bool>& checkStates,
                             std::function<void(int position, bool state)> onChanged, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);
    auto* labelView = new QLabel(label, this);
    AppTextStyles::of(this).labelStyle.applyTo(labelView);
    layout->addWidget(labelView);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int position = static_cast<int>(i);
        auto* box = new QCheckBox(texts[i], this);
        const auto index = static_cast<std::size_t>(i);
        box->setChecked(index < checkStates.size() && checkStates[index]);
        connect(box, &QCheckBox::toggled, this, [this, onChanged, position](bool state) {
            if (onChanged)
                rows::runGuarded(this, [&] { onChanged(position, state); });
        });
        layout->addWidget(box);
        boxes.push_back(box);
    }
}

QCheckBox* MultiCheckRow::checkBox(int position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= boxes.size())
        return nullptr;
    return boxes[static_cast<std::size_t>(position)];
}

TextValueRow::TextValueRow(const AppLocalizations& localizations, const QString& label, const QString& valueText,
                           std::function<void(const NumberInputValue& value)> onChanged, NumberInputSpec spec,
                           QWidget* parent)
    : TappableRow(parent), localizations(localizations), label(label), valueText(valueText),
      onChanged(std::move(onChanged)), spec(spec)
{
    rows::buildLabelOverValue(this, label, valueText);
    setTappable(static_cast<bool>(this->onChanged));
}

void TextValueRow::act()
{
    QPointer<TextValueRow> self(this);
    const auto text = showTextInputDialog(this, localizations, label, valueText, spec);
    if (!self || !text)
        return;
    const auto value = applyNumberInput(toStdString(*text), spec);
    // A copy: the caller's redraw may delete this row while its action runs.
    const auto action = onChanged;
    if (value && action)
        action(*value);
}

void clearRowsForRebuild(QVBoxLayout* rows, QWidget* column)
{
    while (auto* item = rows->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    QTimer::singleShot(0, column, [column] {
        if (QWidget* dialog = column->window(); dialog && dialog != column)
            dialog->adjustSize();
    });
}

} // namespace sonvarex::ui

#include "moc_FormRows.cpp"
