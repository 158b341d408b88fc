#include "forms/ConfirmDialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "forms/FormDialog.h"

namespace sonvarex::ui {

std::optional<bool> showConfirmDialog(QWidget* parent, const QString& title, const QString& text,
                                      const QString& cancelText, const QString& okText)
{
    FormDialog frame(parent, title);
    std::optional<bool> answer;

    auto* body = new QLabel(text, frame.widget());
    body->setWordWrap(true);
    frame.body()->addWidget(body);

    const auto answerWith = [&frame, &answer](bool value) {
        return [&frame, &answer, value] {
            answer = value;
            frame.accept();
        };
    };
    frame.addButton(cancelText, answerWith(false));
    frame.addButton(okText, answerWith(true), true);

    return frame.exec() ? answer : std::nullopt;
}

} // namespace sonvarex::ui
