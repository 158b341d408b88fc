#include "forms/RowSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtDebug>
#include <exception>

#include "forms/AppTextStyles.h"
#include "model/UiContext.h"

namespace sonvarex::ui::rows {

namespace {

UiContext* contextAbove(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (auto* context = dynamic_cast<UiContext*>(widget))
            return context;
    return nullptr;
}

void report(UiContext* context, const char* text)
{
    if (context && *text)
        showMessage(*context, text);
    else
        qWarning("form action failed: %s", text);
}

} // namespace

QLabel* buildLabelOverValue(QWidget* row, const QString& label, const QString& valueText)
{
    const auto styles = AppTextStyles::of(row);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);
    auto* labelView = new QLabel(label, row);
    styles.labelStyle.applyTo(labelView);
    auto* valueView = new QLabel(valueText, row);
    styles.valueStyle.applyTo(valueView);
    valueView->setWordWrap(true);
    layout->addWidget(labelView);
    layout->addWidget(valueView);
    return valueView;
}

void makeFlatButton(QWidget* row, bool hasAction)
{
    row->setEnabled(hasAction);
    row->setFocusPolicy(hasAction ? Qt::StrongFocus : Qt::NoFocus);
    if (hasAction)
        row->setCursor(Qt::PointingHandCursor);
}

bool isTap(const QWidget* row, const QMouseEvent* event)
{
    return row->isEnabled() && event->button() == Qt::LeftButton && row->rect().contains(event->position().toPoint());
}

bool isActivationKey(const QKeyEvent* event)
{
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

void runGuarded(QWidget* origin, const std::function<void()>& action)
{
    // Found before the action runs: the action may rebuild the page and delete the origin.
    UiContext* page = contextAbove(origin);
    QPointer<QWidget> pageWidget(dynamic_cast<QWidget*>(page));
    try {
        action();
    } catch (const std::exception& error) {
        report(pageWidget ? page : nullptr, error.what());
    } catch (...) {
        report(nullptr, "unknown exception");
    }
}

} // namespace sonvarex::ui::rows
