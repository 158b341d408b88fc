#pragma once
// The modal question with a title, a text and two buttons.

#include <QString>
#include <optional>

class QWidget;

namespace sonvarex::ui {

// true for the OK button, false for Cancel, none when dismissed without a button.
std::optional<bool> showConfirmDialog(QWidget* parent, const QString& title, const QString& text,
                                      const QString& cancelText, const QString& okText);

} // namespace sonvarex::ui
