#include "forms/AppTextStyles.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// A slot of the type scale: the base font grown by a factor, then by points.
QFont scaled(const QFont& base, qreal factor, qreal points, QFont::Weight weight)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor + points);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qRound(base.pixelSize() * factor + points * 4.0 / 3.0));
    font.setWeight(weight);
    return font;
}

} // namespace

void TextStyle::applyTo(QWidget* widget) const
{
    if (!widget)
        return;
    widget->setFont(font);
    if (!color.isValid())
        return;
    // Only the enabled groups: a disabled row keeps the palette's disabled look.
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}

AppTextStyles AppTextStyles::of(const QWidget* context)
{
    const QFont base = context ? context->font() : QApplication::font();
    const QFont largeLabel = scaled(base, 1.0, 1.0, QFont::Medium);
    const QFont mediumLabel = scaled(base, 1.0, 0.0, QFont::Medium);
    const QFont smallHeadline = scaled(base, 1.5, 0.0, QFont::Normal);

    QFont normalLargeLabel = largeLabel;
    normalLargeLabel.setWeight(QFont::Normal);

    AppTextStyles styles;
    styles.labelStyle = {normalLargeLabel, QColor()};
    styles.valueStyle = {normalLargeLabel, greyColor};
    styles.sectionHeaderStyle = {mediumLabel, redColor};
    styles.alertStyle = {largeLabel, redColor};
    styles.headlineStyle = {smallHeadline, QColor()};
    return styles;
}

} // namespace sonvarex::ui
