#include "forms/ChoiceDialog.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/Icons.h"
#include "ui/Theme.h"
#include "forms/AppTextStyles.h"

namespace sonvarex::ui {

namespace {

// A flat row whose text is the row's text, so that it can be found and clicked by it.
QPushButton* makeRow(const QString& text, QWidget* parent)
{
    auto* row = new QPushButton(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")), parent);
    row->setObjectName(text);
    row->setAccessibleName(text);
    row->setFlat(true);
    row->setAutoDefault(false);
    row->setCursor(Qt::PointingHandCursor);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setIconSize(QSize(24, 24));
    return row;
}

} // namespace

std::optional<int> showChoiceDialog(QWidget* parent, const QString& title, const QStringList& choiceTexts,
                                    const std::vector<bool>& marked, const QStringList& extraRows)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(280);
    std::optional<int> chosen;

    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    AppTextStyles::of(dialog).headlineStyle.applyTo(heading);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto addRow = [&](QPushButton* row, int position) {
        QObject::connect(row, &QPushButton::clicked, dialog, [dialog, &chosen, position] {
            chosen = position;
            dialog->accept();
        });
        rows->addWidget(row);
    };
    const QIcon checked = tintedIcon(icons::radioChecked, primaryColor);
    const QIcon unchecked = tintedIcon(icons::radioUnchecked, primaryColor);
    int position = 0;
    for (const QString& text : choiceTexts) {
        auto* row = makeRow(text, list);
        const auto index = static_cast<std::size_t>(position);
        row->setIcon(index < marked.size() && marked[index] ? checked : unchecked);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 8px; }"));
        addRow(row, position++);
    }
    for (const QString& text : extraRows) {
        auto* row = makeRow(text, list);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 8px; color: %1; }")
                               .arg(primaryColor.name()));
        addRow(row, position++);
    }
    rows->addStretch();

    auto* scroll = new QScrollArea(dialog);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Short lists show whole; long ones scroll.
    scroll->setMinimumHeight(qMin(list->sizeHint().height(), 420));
    layout->addWidget(scroll);

    dialog->exec();
    // The parent may have gone during the nested loop, and the dialog with it.
    if (!dialog)
        return std::nullopt;
    const auto answer = dialog->result() == QDialog::Accepted ? chosen : std::nullopt;
    delete dialog;
    return answer;
}

} // namespace sonvarex::ui
