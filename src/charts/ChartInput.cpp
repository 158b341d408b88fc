/*
 * Turns the raw mouse, wheel and touch events of one widget into the pan, pinch and hover signals
 * a chart reacts to. The event filter sorts events by type and hands wheel and touch events to
 * their own methods. They all share one current gesture, so a pan and a pinch do not overlap: a
 * new kind of gesture first ends the one before it, and a wheel step during a pan is dropped. A
 * gesture closes through endGesture, which reports the end once, whatever input opened it.
 */
#include "charts/ChartInput.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

#include "charts/AxisArithmetic.h"

namespace sonvarex::ui {

ChartInput::ChartInput(QWidget* area) : QObject(area), area(area)
{
    area->setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking, Qt delivers moves only while a button is held, and nothing would be shown
    // on plain hovering.
    area->setMouseTracking(true);
    area->installEventFilter(this);
    wheelTimer.setSingleShot(true);
    wheelTimer.setInterval(wheelGestureEnd);
    // A wheel has no release event, so the timer stands in for it. Each step restarts it, and only
    // a pause of the full interval ends the pinch.
    connect(&wheelTimer, &QTimer::timeout, this, [this] {
        if (current == Gesture::pinch)
            endGesture();
    });
}

bool ChartInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != area)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A wheel pinch still waiting for its end is over once a drag begins.
        if (current == Gesture::pinch)
            endGesture();
        current = Gesture::pan;
        emit panStarted(mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (current == Gesture::pan && (mouse->buttons() & Qt::LeftButton))
            emit panMoved(mouse->position());
        else if (mouse->buttons() == Qt::NoButton)
            emit hovered(mouse->position());
        // Moves are consumed only during a pan. Otherwise the widget still gets them, even when a
        // hover was reported.
        return current == Gesture::pan;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The second release of a double click arrives with no pan open, because the double click
        // event starts none, and so it ends nothing.
        if (mouse->button() != Qt::LeftButton || current != Gesture::pan)
            return false;
        // The release point is reported as a last move, so the pan finishes where the button came
        // up even if no move event came for that spot.
        emit panMoved(mouse->position());
        endGesture();
        emit hovered(mouse->position());
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            emit doubleClicked(mouse->position());
        return true;
    }
    case QEvent::Wheel:
        wheel(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::Leave:
        emit hoverLeft();
        return false;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return touch(static_cast<QTouchEvent*>(event));
    default:
        return false;
    }
}

void ChartInput::wheel(QWheelEvent* event)
{
    if (current == Gesture::pan)
        return;
    // Some platforms turn Shift+wheel into a horizontal wheel.
    const QPoint angle = event->angleDelta();
    const int eighths = angle.y() != 0 ? angle.y() : angle.x();
    if (eighths == 0)
        return;
    // One notch forward (120) gives 1.2, one back gives 1 / 1.2, about 0.83. Two half notches of
    // 60 multiply to the same 1.2, so fine-grained wheels zoom as far as coarse ones.
    const double factor = std::pow(wheelStepFactor, eighths / 120.0);
    const auto modifiers = event->modifiers();
    double xFactor = factor;
    double yFactor = 1.0;
    if (modifiers & Qt::ControlModifier)
        yFactor = factor;
    else if (modifiers & Qt::ShiftModifier)
        std::swap(xFactor, yFactor);
    // Every step zooms about where the pointer is now, from the ranges the previous step left: the pointer may
    // move between steps without the view jumping.
    current = Gesture::pinch;
    // Each step opens a fresh pinch, since the factors are relative to the pinch's start.
    // gestureEnded still comes once for the whole series.
    emit pinchStarted(event->position());
    emit pinchUpdated(event->position(), xFactor, yFactor);
    wheelTimer.start();
}

bool ChartInput::touch(QTouchEvent* event)
{
    const auto& points = event->points();
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        if (current != Gesture::none)
            endGesture();
        panTouchId.reset();
        event->accept();
        return true;
    }
    if (points.size() >= 2) {
        const QPointF a = points[0].position();
        const QPointF b = points[1].position();
        const QPointF focal = (a + b) / 2.0;
        const QPointF spread(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
        const double distance = std::hypot(spread.x(), spread.y());
        if (current != Gesture::pinch) {
            if (current == Gesture::pan)
                endGesture();
            wheelTimer.stop();
            current = Gesture::pinch;
            pinchSpread = spread;
            pinchDistance = distance;
            panTouchId.reset();
            emit pinchStarted(focal);
        } else if (pinchDistance > 0.0) {
            // The pinch's own rule: an axis follows when its scale is within a fifth of the overall one.
            const double scale = distance / pinchDistance;
            // Fingers that started level (or one above the other) have no scale on that axis.
            const double horizontal = pinchSpread.x() > 0.0 ? spread.x() / pinchSpread.x() : 1.0;
            const double vertical = pinchSpread.y() > 0.0 ? spread.y() / pinchSpread.y() : 1.0;
            // Fingers 30 by 40 pixels apart start at distance 50. At 60 by 80 the distance is 100,
            // and the overall, horizontal and vertical scales are all 2.
            emit pinchUpdated(focal, isWithinFifthOf(scale, horizontal) ? horizontal : 1.0,
                              isWithinFifthOf(scale, vertical) ? vertical : 1.0);
        }
        event->accept();
        return true;
    }
    // A finger left over from a pinch does not start a pan; the touch has to end first.
    if (points.size() == 1 && current != Gesture::pinch) {
        const auto& point = points[0];
        if (current == Gesture::none) {
            current = Gesture::pan;
            panTouchId = point.id();
            emit panStarted(point.position());
            emit hovered(point.position());
        } else if (panTouchId && *panTouchId == point.id()) {
            emit panMoved(point.position());
            emit hovered(point.position());
        }
    }
    event->accept();
    return true;
}

void ChartInput::endGesture()
{
    wheelTimer.stop();
    if (current == Gesture::none)
        return;
    // Cleared before the signal, so a slot that asks for the gesture already sees none.
    current = Gesture::none;
    emit gestureEnded();
}

} // namespace sonvarex::ui

#include "moc_ChartInput.cpp"
