#pragma once
// The modal list of choices with radio marks, and extra rows (in the theme's blue, without a mark) after them.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace sonvarex::ui {

// The position of the tapped row: 0..n-1 for the n choices, n, n+1... for the extra rows; none when the
// dialog is dismissed (a tap outside, Escape). marked[i] fills the radio mark of choice i (missing = empty);
// with nothing marked at all the choices are plain rows without marks.
std::optional<int> showChoiceDialog(QWidget* parent, const QString& title, const QStringList& choiceTexts,
                                    const std::vector<bool>& marked, const QStringList& extraRows = {});

} // namespace sonvarex::ui
