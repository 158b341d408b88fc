/*
 * Builds an endlessly looping angle animation whose value changes schedule a repaint of the owner,
 * which also deletes it as its parent.
 */
#include "ui/BusyTurn.h"

#include <QVariantAnimation>
#include <QWidget>

namespace sonvarex::ui {

QVariantAnimation* busyTurn(QWidget* owner)
{
    auto* turn = new QVariantAnimation(owner);
    turn->setStartValue(0);
    turn->setEndValue(360);
    turn->setDuration(1000);
    turn->setLoopCount(-1);
    QObject::connect(turn, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return turn;
}

} // namespace sonvarex::ui
