#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace sonvarex::ui {

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString frameKey = QStringLiteral("window/frameMargins");

// Thicker than any window manager draws: a kept value past it is damaged.
constexpr int maxFrameMargin = 256;

// The frame's margins of a shown window; none (all zero) before the window manager has drawn its frame.
QMargins shownFrameMargins(const QWidget& window)
{
    const QRect inner = window.geometry();
    const QRect frame = window.frameGeometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QString frameText(const QMargins& m)
{
    return QStringLiteral("%1 %2 %3 %4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

std::optional<QMargins> frameOfText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        values[k] = parts[k].toInt(&ok);
        if (!ok || values[k] < 0 || values[k] > maxFrameMargin)
            return std::nullopt;
    }
    return QMargins(values[0], values[1], values[2], values[3]);
}

const QScreen* screenOf(const QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::screenAt(window.geometry().center()))
        return screen;
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

} // namespace

QRect firstWindowGeometry(const QRect& available)
{
    const int width = std::min(1024, available.width() * 9 / 10);
    const int height = std::min(720, available.height() * 9 / 10);
    QRect rect(0, 0, std::max(width, 1), std::max(height, 1));
    rect.moveCenter(available.center());
    return rect;
}

QRect fitWindowGeometry(const QRect& geometry, const QMargins& frame, const QRect& available)
{
    if (available.isEmpty())
        return geometry;
    const QRect outer = geometry.marginsAdded(frame);
    QRect fitted(outer.topLeft(), QSize(std::min(outer.width(), available.width()),
                                        std::min(outer.height(), available.height())));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted.marginsRemoved(frame);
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
    QMargins frame = shownFrameMargins(window);
    if (frame.isNull()) {
        // Not shown yet, so the frame is unknown: reckon with the one kept, else with a title bar of the style's
        // height above the window, as the toolkit's own restore does.
        if (const auto keptFrame = frameOfText(settings.value(frameKey).toString())) {
            frame = *keptFrame;
        } else {
            QStyleOptionTitleBar option;
            option.initFrom(&window);
            frame.setTop(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window));
        }
    }
    const QScreen* screen = screenOf(window);
    if (!screen)
        return true;
    const QRect fitted = fitWindowGeometry(window.geometry(), frame, screen->availableGeometry());
    if (fitted != window.geometry())
        window.setGeometry(fitted);
    return true;
}

bool fitShownWindow(QWidget& window)
{
    if (!window.isVisible())
        return false;
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return true;
    const QMargins frame = shownFrameMargins(window);
    const QScreen* screen = screenOf(window);
    if (frame.isNull() || !screen)
        return false;
    const QRect fitted = fitWindowGeometry(window.geometry(), frame, screen->availableGeometry());
    if (fitted != window.geometry())
        window.setGeometry(fitted);
    return true;
}

void fitWindowOnceFramed(QWidget& window)
{
    // The window manager tells its frame some time after the window maps; a manager that draws none never does.
    constexpr int tries = 30;
    auto* timer = new QTimer(&window);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, left = tries]() mutable {
        if (fitShownWindow(window) || --left == 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void saveWindowPlacement(const QWidget& window, QSettings& settings)
{
    settings.setValue(geometryKey, window.saveGeometry());
    const QMargins frame = shownFrameMargins(window);
    // A maximised window's frame is not the one its normal place gets.
    if (window.isVisible() && !frame.isNull()
        && !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        settings.setValue(frameKey, frameText(frame));
    settings.sync();
}

} // namespace sonvarex::ui
