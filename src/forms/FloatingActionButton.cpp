#include "forms/FloatingActionButton.h"

#include <QEvent>

#include "forms/RowSupport.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

FloatingActionButton::FloatingActionButton(QWidget* host, const char* iconName, const QString& label, bool showLabel,
                                           std::function<void()> onTap)
    : QToolButton(host)
{
    setIcon(tintedIcon(iconName, Qt::white, 24));
    setIconSize(QSize(24, 24));
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    if (showLabel) {
        setText(label);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    const int height = 56;
    setFixedHeight(height);
    if (!showLabel)
        setFixedWidth(height);
    setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: %2px;"
                                 " padding: 0 16px; font-weight: 600; }"
                                 "QToolButton:pressed { background: %3; }")
                      .arg(primaryColor.name())
                      .arg(height / 2)
                      .arg(primaryDarkColor.name()));
    connect(this, &QToolButton::clicked, this, [this, onTap] {
        if (onTap)
            rows::runGuarded(this, onTap);
    });
    host->installEventFilter(this);
    place();
    raise();
    // A child made after its host is shown stays hidden until asked.
    show();
}

bool FloatingActionButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
        raise();
    }
    return QToolButton::eventFilter(watched, event);
}

void FloatingActionButton::place()
{
    const auto* host = parentWidget();
    if (!host)
        return;
    adjustSize();
    const int margin = 16;
    move(host->width() - width() - margin, host->height() - height() - margin);
}

} // namespace sonvarex::ui

#include "moc_FloatingActionButton.cpp"
