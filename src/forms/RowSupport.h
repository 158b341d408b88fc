#pragma once
// What the form rows share: the label-over-value layout, the flat-button behaviour and the guard that keeps a
// caller's exception from crossing the event loop. Internal to the forms.

#include <QString>
#include <functional>

class QKeyEvent;
class QLabel;
class QMouseEvent;
class QVBoxLayout;
class QWidget;

namespace sonvarex::ui::rows {

// Lays the row out as its label over its value text; returns the value's label. The layout is the row's.
QLabel* buildLabelOverValue(QWidget* row, const QString& label, const QString& valueText);

// The row takes taps and keys when it has an action, else it shows disabled.
void makeFlatButton(QWidget* row, bool hasAction);

// A left-button release inside the row, and Enter, Return or Space.
bool isTap(const QWidget* row, const QMouseEvent* event);
bool isActivationKey(const QKeyEvent* event);

// Runs a caller's action; an exception it throws is shown on the page's message line (logged without a page).
void runGuarded(QWidget* origin, const std::function<void()>& action);

} // namespace sonvarex::ui::rows
