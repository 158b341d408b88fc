#include "forms/ChoiceDialog.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/Icons.h"
#include "ui/Theme.h"
#include "forms/FormDialog.h"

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
    FormDialog frame(parent, title, 280);
    std::optional<int> chosen;

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto addRow = [&](QPushButton* row, int position) {
        QObject::connect(row, &QPushButton::clicked, frame.widget(), [&frame, &chosen, position] {
            chosen = position;
            frame.accept();
        });
        rows->addWidget(row);
    };
    const QIcon checked = tintedIcon(icons::radioChecked, primaryColor);
    const QIcon unchecked = tintedIcon(icons::radioUnchecked, primaryColor);
    int position = 0;
    for (const QString& text : choiceTexts) {
        auto* row = makeRow(text, list);
        const auto index = static_cast<std::size_t>(position);
        // With nothing marked the choices are plain rows: empty circles would read as a choice already made.
        if (!marked.empty())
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

    auto* scroll = new QScrollArea(frame.widget());
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Short lists show whole; long ones scroll.
    scroll->setMinimumHeight(qMin(list->sizeHint().height(), 420));
    frame.body()->addWidget(scroll);

    return frame.exec() ? chosen : std::nullopt;
}

} // namespace sonvarex::ui
