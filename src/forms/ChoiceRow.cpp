#include "forms/ChoiceRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/Theme.h"
#include "forms/AppTextStyles.h"
#include "forms/ChoiceDialog.h"
#include "forms/RowSupport.h"

namespace sonvarex::ui {

ChoiceRow::ChoiceRow(const QString& label, ChoicePresentation presentation, std::function<void(int position)> onSelected,
                     const QString& hint, QWidget* parent)
    : QWidget(parent), label(label), presentation(std::move(presentation)), onSelected(std::move(onSelected))
{
    const auto styles = AppTextStyles::of(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);

    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    auto* labelView = new QLabel(label, this);
    styles.labelStyle.applyTo(labelView);
    firstLine->addWidget(labelView);
    if (!hint.isEmpty()) {
        auto* hintView = new QLabel(hint, this);
        TextStyle{styles.labelStyle.font, redColor}.applyTo(hintView);
        firstLine->addWidget(hintView);
    }
    firstLine->addStretch();
    layout->addLayout(firstLine);

    auto* valueView = new QLabel(this->presentation.valueText, this);
    styles.valueStyle.applyTo(valueView);
    valueView->setWordWrap(true);
    layout->addWidget(valueView);

    rows::makeFlatButton(this, static_cast<bool>(this->onSelected));
}

QString ChoiceRow::valueText() const
{
    return presentation.valueText;
}

void ChoiceRow::activate()
{
    if (!isEnabled())
        return;
    QPointer<ChoiceRow> self(this);
    const auto position = showChoiceDialog(this, label, presentation.rowTexts, presentation.marked);
    if (!self || !position)
        return;
    // A copy: the caller's redraw may delete this row while its action runs.
    const auto action = onSelected;
    if (action)
        action(*position);
}

void ChoiceRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!rows::isTap(this, event))
        return QWidget::mouseReleaseEvent(event);
    event->accept();
    rows::runGuarded(this, [this] { activate(); });
}

void ChoiceRow::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled() || !rows::isActivationKey(event))
        return QWidget::keyPressEvent(event);
    event->accept();
    rows::runGuarded(this, [this] { activate(); });
}

} // namespace sonvarex::ui
