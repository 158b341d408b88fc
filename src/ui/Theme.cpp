#include "ui/Theme.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace sonvarex::ui {

namespace {

// Fusion draws a scroll bar's slider lighter than its groove; under the light palette the groove's two ends
// then read as thumbs, one at the foot at the top of a page and two after a step. The thumb here is the one
// grey shape on a light groove.
class ThemeStyle : public QProxyStyle {
public:
    ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool vertical = bar->orientation == Qt::Vertical;
        painter->save();
        painter->fillRect(bar->rect, QColor(0xF0, 0xF0, 0xF0));
        const std::pair<SubControl, PrimitiveElement> arrows[] = {
            {SC_ScrollBarSubLine, vertical ? PE_IndicatorArrowUp : PE_IndicatorArrowLeft},
            {SC_ScrollBarAddLine, vertical ? PE_IndicatorArrowDown : PE_IndicatorArrowRight}};
        for (const auto& [part, arrow] : arrows) {
            QStyleOption arrowOption(*bar);
            arrowOption.rect = subControlRect(CC_ScrollBar, bar, part, widget);
            if (bar->activeSubControls & part && bar->state & State_Sunken)
                painter->fillRect(arrowOption.rect, QColor(0xE0, 0xE0, 0xE0));
            proxy()->drawPrimitive(arrow, &arrowOption, painter, widget);
        }
        const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        if (bar->maximum > bar->minimum && slider.isValid()) {
            const bool active = bar->activeSubControls & SC_ScrollBarSlider &&
                                bar->state & (State_MouseOver | State_Sunken);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(active ? greyColor : QColor(0xBD, 0xBD, 0xBD));
            const QRectF inset = vertical ? QRectF(slider).adjusted(2, 1, -2, -1) : QRectF(slider).adjusted(1, 2, -1, -2);
            painter->drawRoundedRect(inset, 3, 3);
        }
        painter->restore();
    }
};

} // namespace

QStyle* makeThemeStyle()
{
    return new ThemeStyle;
}

QPalette themePalette()
{
    QPalette palette;
    const QColor window(0xFA, 0xFA, 0xFA);
    const QColor text(0x21, 0x21, 0x21);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, greyColor);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, redColor);
    palette.setColor(QPalette::Highlight, primaryColor);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, primaryColor);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, greyColor);
    palette.setColor(QPalette::Disabled, QPalette::Text, greyColor);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, greyColor);
    return palette;
}

void applyTheme(QApplication& application)
{
    // One light look on every desktop, also under a dark system theme.
    application.setStyle(makeThemeStyle());
    application.setPalette(themePalette());

    QFont font = application.font();
    if (font.pointSizeF() < 10)
        font.setPointSizeF(10);
    application.setFont(font);
}

} // namespace sonvarex::ui
