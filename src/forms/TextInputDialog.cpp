#include "forms/TextInputDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Texts.h"
#include "forms/AppTextStyles.h"

namespace sonvarex::ui {

std::optional<QString> showTextInputDialog(QWidget* parent, const AppLocalizations& localizations, const QString& title,
                                           const QString& initialText, const NumberInputSpec& spec)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(300);
    const auto styles = AppTextStyles::of(dialog);

    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    styles.headlineStyle.applyTo(heading);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* field = new QLineEdit(initialText, dialog);
    if (spec.isInteger || spec.isDecimal)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(field);
    const QString range = toQString(rangeLabel(spec));
    if (!range.isEmpty()) {
        auto* rangeView = new QLabel(range, dialog);
        rangeView->setObjectName(QStringLiteral("rangeLabel"));
        styles.valueStyle.applyTo(rangeView);
        layout->addWidget(rangeView);
    }
    layout->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(localizedText(localizations, "OK", "确定"), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    field->setFocus();
    const int result = dialog->exec();
    if (!dialog)
        return std::nullopt;
    std::optional<QString> answer;
    if (result == QDialog::Accepted)
        answer = field->text();
    delete dialog;
    return answer;
}

} // namespace sonvarex::ui
