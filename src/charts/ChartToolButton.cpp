#include "charts/ChartToolButton.h"

#include <QPainter>
#include <QPixmap>

#include "ui/Icons.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

constexpr int pictureSize = 20;
constexpr int margin = 2;

struct ToolLook {
    const char* picture;
    const char* english;
    const char* chinese;
};

ToolLook lookOf(ChartTool tool)
{
    switch (tool) {
    case ChartTool::xAxis:
        return {":/images/xaxis.svg", "X Axis", "横轴设置"};
    case ChartTool::yAxis:
        return {":/images/yaxis.svg", "Y Axis", "纵轴设置"};
    case ChartTool::addCursor:
        return {":/images/cursor.svg", "Add Cursor", "添加光标"};
    case ChartTool::levelScale:
        return {":/images/colorscale.svg", "Colour Scale", "色标设置"};
    }
    return {"", "", ""};
}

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

QToolButton* chartToolButton(ChartTool tool, const AppLocalizations& localizations, std::function<void()> action,
                             QWidget* parent)
{
    const ToolLook look = lookOf(tool);
    const QString label = localizedText(localizations, look.english, look.chinese);
    auto* button = new QToolButton(parent);
    button->setIcon(circledPicture(QString::fromLatin1(look.picture)));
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
