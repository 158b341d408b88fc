#include "forms/FormDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Texts.h"
#include "forms/AppTextStyles.h"

namespace sonvarex::ui {

QString okText(const AppLocalizations& localizations)
{
    return localizedText(localizations, "OK", "确定");
}

FormDialog::FormDialog(QWidget* parent, const QString& title, int minimumWidth) : dialog(new QDialog(parent))
{
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(minimumWidth);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    AppTextStyles::of(dialog).headlineStyle.applyTo(heading);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    bodyLayout = new QVBoxLayout;
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bodyLayout);
}

FormDialog::~FormDialog()
{
    delete dialog.data();
}

QPushButton* FormDialog::addButton(const QString& text, std::function<void()> onClick, bool isDefault)
{
    if (!buttons) {
        auto* layout = static_cast<QVBoxLayout*>(dialog->layout());
        layout->addSpacing(16);
        buttons = new QHBoxLayout;
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    auto* button = new QPushButton(text, dialog);
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    if (onClick)
        QObject::connect(button, &QPushButton::clicked, dialog, std::move(onClick));
    else
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(button);
    return button;
}

void FormDialog::accept()
{
    if (dialog)
        dialog->accept();
}

bool FormDialog::exec()
{
    const int result = dialog->exec();
    return dialog && result == QDialog::Accepted;
}

} // namespace sonvarex::ui
