#include "forms/RowSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtDebug>
#include <exception>

#include "ui/Theme.h"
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

QLabel* buildLabelOverValue(QWidget* row, const QString& label, const QString& valueText, const QString& hint)
{
    const auto styles = AppTextStyles::of(row);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);

    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    auto* labelView = new QLabel(label, row);
    styles.labelStyle.applyTo(labelView);
    firstLine->addWidget(labelView);
    if (hint.isEmpty()) {
        firstLine->addStretch();
    } else {
        // The hint takes the rest of the line and wraps there.
        auto* hintView = new QLabel(hint, row);
        TextStyle{styles.labelStyle.font, redColor}.applyTo(hintView);
        hintView->setWordWrap(true);
        firstLine->addWidget(hintView, 1);
    }
    layout->addLayout(firstLine);

    auto* valueView = new QLabel(valueText, row);
    styles.valueStyle.applyTo(valueView);
    valueView->setWordWrap(true);
    layout->addWidget(valueView);
    return valueView;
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
