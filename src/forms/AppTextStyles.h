#pragma once
// The five text styles of the form rows, the Options page and the measurement screens, derived from the
// application font.

#include <QColor>
#include <QFont>

class QWidget;

namespace sonvarex::ui {

struct TextStyle {
    QFont font;
    QColor color; // invalid: the palette's text colour
    // Sets the widget's font and, when the colour is valid, its text colour.
    void applyTo(QWidget* widget) const;
};

struct AppTextStyles {
    TextStyle labelStyle;         // large label, normal weight
    TextStyle valueStyle;         // large label, grey 0xFF9E9E9E, normal weight
    TextStyle sectionHeaderStyle; // medium label, red 0xFFF44336
    TextStyle alertStyle;         // large label, red
    TextStyle headlineStyle;      // small headline

    // From the widget's font (the application font when null).
    static AppTextStyles of(const QWidget* context = nullptr);
};

} // namespace sonvarex::ui
