#pragma once
// One input mapping for every chart area, onto the gestures of a touch screen: left-drag or one finger is the
// pan; the mouse wheel is a pinch about the pointer (alone the x axis, with Shift the y axis, with Ctrl both)
// that ends 300 ms after its last step; two fingers are the pinch itself; hovering asks what a touch shows; a
// double click is the chart's way back to automatic axes.

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <chrono>
#include <optional>

class QWidget;
class QTouchEvent;
class QWheelEvent;

namespace sonvarex::ui {

class ChartInput : public QObject {
    Q_OBJECT
public:
    // A wheel gesture ends this long after its last step.
    static constexpr std::chrono::milliseconds wheelGestureEnd{300};
    // The zoom factor of one wheel notch (120 eighths of a degree).
    static constexpr double wheelStepFactor = 1.2;

    // Watches the widget's events; the widget accepts touch events from then on.
    explicit ChartInput(QWidget* area);

    enum class Gesture { none, pan, pinch };
    Gesture gesture() const { return current; }

signals:
    // A pan starts at the press point; each move reports the pointer, in the area's coordinates.
    void panStarted(QPointF position);
    void panMoved(QPointF position);
    // A pinch about a focal point; the factors are relative to the pinch's start (1 leaves an axis alone).
    void pinchStarted(QPointF focal);
    void pinchUpdated(QPointF focal, double xFactor, double yFactor);
    // The button was released, the fingers lifted or the wheel stood still: the chart saves its axes.
    void gestureEnded();
    // A double click of the left button.
    void doubleClicked(QPointF position);
    // The pointer rests over the area (what a touch shows), or has left it.
    void hovered(QPointF position);
    void hoverLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wheel(QWheelEvent* event);
    bool touch(QTouchEvent* event);
    void endGesture();

    QWidget* area;
    Gesture current = Gesture::none;
    QTimer wheelTimer;
    double wheelX = 1.0;
    double wheelY = 1.0;
    // Two-finger pinch: the fingers' spread when it started.
    QPointF pinchSpread;
    double pinchDistance = 0.0;
    std::optional<int> panTouchId;
};

} // namespace sonvarex::ui
