#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>
#include <algorithm>

namespace sonvarex::ui {

namespace {

const QString geometryKey = QStringLiteral("window/geometry");

} // namespace

QRect firstWindowGeometry(const QRect& available)
{
    const int width = std::min(1024, available.width() * 9 / 10);
    const int height = std::min(720, available.height() * 9 / 10);
    QRect rect(0, 0, std::max(width, 1), std::max(height, 1));
    rect.moveCenter(available.center());
    return rect;
}

QRect fitWindowGeometry(const QRect& frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    QRect fitted(frame.topLeft(), QSize(std::min(frame.width(), available.width()),
                                        std::min(frame.height(), available.height())));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

std::unique_ptr<QSettings> openWindowSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Sonvarex"),
                                       QStringLiteral("Sonvarex"));
}

bool restoreWindowPlacement(QWidget& window, QSettings& settings)
{
    const QByteArray kept = settings.value(geometryKey).toByteArray();
    // The toolkit moves a place kept on a screen that is gone onto one that is there, but leaves one that lies
    // partly off a smaller screen where it was.
    if (kept.isEmpty() || !window.restoreGeometry(kept))
        return false;
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return true;
    const QRect inner = window.geometry();
    QRect frame = window.frameGeometry();
    if (frame == inner) {
        // Not shown yet, so the frame is unknown: reckon with a title bar of the style's height above the window,
        // as the toolkit's own restore does.
        QStyleOptionTitleBar option;
        option.initFrom(&window);
        frame.setTop(frame.top() - window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window));
    }
    const QScreen* screen = QGuiApplication::screenAt(inner.center());
    if (!screen)
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    const QRect fitted = fitWindowGeometry(frame, screen->availableGeometry());
    if (fitted != frame)
        window.setGeometry(fitted.adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                                           inner.right() - frame.right(), inner.bottom() - frame.bottom()));
    return true;
}

void saveWindowPlacement(const QWidget& window, QSettings& settings)
{
    settings.setValue(geometryKey, window.saveGeometry());
    settings.sync();
}

} // namespace sonvarex::ui
