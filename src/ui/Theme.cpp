#include "ui/Theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace sonvarex::ui {

void applyTheme(QApplication& application)
{
    // One light look on every desktop, also under a dark system theme.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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
    application.setPalette(palette);

    QFont font = application.font();
    if (font.pointSizeF() < 10)
        font.setPointSizeF(10);
    application.setFont(font);
}

} // namespace sonvarex::ui
