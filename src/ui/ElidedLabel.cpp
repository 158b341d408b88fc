/*
 * Keeps the whole text in full and gives QLabel only the piece that fits, worked out anew by cut()
 * when the text, the elide mode, the width or the font changes. The size hints measure full, not
 * the shown piece; otherwise a label once cut would ask for no more than its cut width and never
 * grow back.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

namespace sonvarex::ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    full = text;
    cut();
    updateGeometry();
}

void ElidedLabel::setElideMode(Qt::TextElideMode elideMode)
{
    mode = elideMode;
    cut();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int wide = fontMetrics().horizontalAdvance(full) + m.left() + m.right() + 2 * margin();
    return {std::min(wide, widestHint), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("Wwww…"));
    // A text narrower than the sample asks only for its own width.
    const int wide = fontMetrics().horizontalAdvance(full);
    return {std::min(few, wide) + m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    cut();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        cut();
}

void ElidedLabel::cut()
{
    const int room = contentsRect().width() - 2 * margin();
    // Before its first layout a label has no width of its own: it shows the whole text until it gets one.
    const QString shown =
        testAttribute(Qt::WA_Resized) ? fontMetrics().elidedText(full, mode, std::max(room, 0)) : full;
    // An unchanged piece is not set again, so a resize that alters nothing asks for no further
    // layout.
    if (shown != text())
        QLabel::setText(shown);
    setToolTip(shown == full ? QString() : full);
}

} // namespace sonvarex::ui

#include "moc_ElidedLabel.cpp"
