#include "app/WindowPlacement.h"

#include <QSettings>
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

std::unique_ptr<QSettings> openWindowSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Sonvarex"),
                                       QStringLiteral("Sonvarex"));
}

bool restoreWindowPlacement(QWidget& window, QSettings& settings)
{
    const QByteArray kept = settings.value(geometryKey).toByteArray();
    // The toolkit moves a place kept on a screen that is gone onto one that is there.
    return !kept.isEmpty() && window.restoreGeometry(kept);
}

void saveWindowPlacement(const QWidget& window, QSettings& settings)
{
    settings.setValue(geometryKey, window.saveGeometry());
    settings.sync();
}

} // namespace sonvarex::ui
