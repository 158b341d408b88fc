#pragma once
// What the form rows share: the label-over-value layout and the guard that keeps a caller's exception from
// crossing the event loop. Internal to the forms.

#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace sonvarex::ui::rows {

// Lays the row out as its label, followed in red by the hint when there is one, over its value text; returns
// the value's label. The layout is the row's.
QLabel* buildLabelOverValue(QWidget* row, const QString& label, const QString& valueText, const QString& hint = {});

// Runs a caller's action; an exception it throws is shown on the page's message line (logged without a page).
void runGuarded(QWidget* origin, const std::function<void()>& action);

} // namespace sonvarex::ui::rows
