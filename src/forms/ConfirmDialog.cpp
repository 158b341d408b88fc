#include "forms/ConfirmDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/AppTextStyles.h"

namespace sonvarex::ui {

std::optional<bool> showConfirmDialog(QWidget* parent, const QString& title, const QString& text,
                                      const QString& cancelText, const QString& okText)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(300);
    std::optional<bool> answer;

    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    AppTextStyles::of(dialog).headlineStyle.applyTo(heading);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* body = new QLabel(text, dialog);
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto addButton = [&](const QString& buttonText, bool value) {
        auto* button = new QPushButton(buttonText, dialog);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, &answer, value] {
            answer = value;
            dialog->accept();
        });
        buttons->addWidget(button);
        return button;
    };
    addButton(cancelText, false);
    addButton(okText, true)->setDefault(true);
    layout->addLayout(buttons);

    const int result = dialog->exec();
    if (!dialog)
        return std::nullopt;
    delete dialog;
    return result == QDialog::Accepted ? answer : std::nullopt;
}

} // namespace sonvarex::ui
