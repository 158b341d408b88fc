#pragma once
// The turn of a painted busy mark: a full turn a second, over and over, repainting its widget at each step.

class QVariantAnimation;
class QWidget;

namespace sonvarex::ui {

// Owned by the widget and not yet running; its currentValue() is the angle in degrees (0 to 360).
QVariantAnimation* busyTurn(QWidget* owner);

} // namespace sonvarex::ui
