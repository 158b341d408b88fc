#include "charts/ChartToolButton.h"

#include <QPainter>
#include <QPixmap>

#include "ui/Icons.h"

namespace sonvarex::ui {

namespace {

constexpr int pictureSize = 20;
constexpr int margin = 2;

QIcon circledPicture(const QString& picture)
{
    const int side = pictureSize + 2 * margin;
    const QPixmap inner = svgPixmap(picture, QSize(pictureSize, pictureSize));
    QPixmap canvas(side * 2, side * 2);
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 100));
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.drawPixmap(QRectF(margin, margin, pictureSize, pictureSize), inner, QRectF(inner.rect()));
    painter.end();
    return QIcon(canvas);
}

} // namespace

QToolButton* chartToolButton(const QString& picture, std::function<void()> action, const QString& label,
                             QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(circledPicture(picture));
    button->setIconSize(QSize(pictureSize + 2 * margin, pictureSize + 2 * margin));
    button->setAutoRaise(true);
    button->setToolTip(label);
    button->setAccessibleName(label);
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

} // namespace sonvarex::ui
