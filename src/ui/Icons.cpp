/*
 * Renders an SVG resource into a transparent pixmap at the screen's device pixels and, for a valid
 * tint, recolours it through its alpha; tintedIcon wraps this for the square icons.
 */
#include "ui/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace sonvarex::ui {

QPixmap svgPixmap(const QString& resourcePath, QSize size, const QColor& tint, Qt::AspectRatioMode mode)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath);
    if (!renderer.isValid())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(mode);
    renderer.render(&painter);
    if (tint.isValid()) {
        // Keeps the picture's alpha, replaces its colours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
    }
    painter.end();
    // Set only after painting: a 24 by 24 icon at ratio 2 is drawn on 48 by 48 pixels, and from
    // here on counts as 24 by 24.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon tintedIcon(const char* name, const QColor& tint, int size)
{
    return QIcon(svgPixmap(QStringLiteral(":/images/icons/%1.svg").arg(QLatin1String(name)), QSize(size, size), tint));
}

} // namespace sonvarex::ui
