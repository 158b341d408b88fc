#pragma once
// The one light theme of the application: Fusion with a light palette whatever the desktop's theme, built
// around the material blue.

#include <QColor>
#include <QPalette>

class QApplication;
class QStyle;

namespace sonvarex::ui {

inline const QColor primaryColor{0x21, 0x96, 0xF3};       // 0xFF2196F3
inline const QColor primaryDarkColor{0x19, 0x76, 0xD2};   // app bar shadow, pressed tiles
inline const QColor greyColor{0x9E, 0x9E, 0x9E};          // value texts, drawer pictures
inline const QColor redColor{0xF4, 0x43, 0x36};           // section headings, hints, alerts
inline const QColor orangeColor{0xFF, 0x98, 0x00};        // sensor warnings
inline const QColor snackBarColor{0x32, 0x32, 0x32};

// The application's style, new (the caller owns it), and its palette; applyTheme sets both.
QStyle* makeThemeStyle();
QPalette themePalette();

// Sets the Fusion style, the light palette and the application font (with a CJK fallback).
void applyTheme(QApplication& application);

} // namespace sonvarex::ui
