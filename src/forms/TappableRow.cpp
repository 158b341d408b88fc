#include "forms/TappableRow.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "forms/RowSupport.h"

namespace sonvarex::ui {

namespace {

bool isActivationKey(const QKeyEvent* event)
{
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

TappableRow::TappableRow(QWidget* parent) : QWidget(parent)
{
    setTappable(true);
}

void TappableRow::setTappable(bool tappable)
{
    setEnabled(tappable);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    if (tappable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TappableRow::activate()
{
    if (isEnabled())
        act();
}

void TappableRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return QWidget::mouseReleaseEvent(event);
    event->accept();
    tap();
}

void TappableRow::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled() || !isActivationKey(event))
        return QWidget::keyPressEvent(event);
    event->accept();
    tap();
}

void TappableRow::tap()
{
    rows::runGuarded(this, [this] { activate(); });
}

} // namespace sonvarex::ui

#include "moc_TappableRow.cpp"
