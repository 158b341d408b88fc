#pragma once
// Our own SVG icons and pictures (compiled in under ":/images/"), drawn in a tint.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace sonvarex::ui {

// Icon names, files ":/images/icons/<name>.svg".
namespace icons {
inline constexpr const char* menu = "menu";
inline constexpr const char* back = "arrow_back";
inline constexpr const char* list = "list";
inline constexpr const char* settings = "settings";
inline constexpr const char* help = "help";
inline constexpr const char* info = "info";
inline constexpr const char* phone = "phone";
inline constexpr const char* web = "web";
inline constexpr const char* email = "email";
inline constexpr const char* bug = "bug";
inline constexpr const char* sensorWarning = "sensor_warning";
inline constexpr const char* radioChecked = "radio_checked";
inline constexpr const char* radioUnchecked = "radio_unchecked";
} // namespace icons

// The SVG at a resource path (":/images/vibration.svg"), rendered at the size and drawn in one colour
// (its alpha kept); an invalid colour keeps the picture's own colours. Scaled for the screen's pixel ratio;
// IgnoreAspectRatio stretches it over the whole size.
QPixmap svgPixmap(const QString& resourcePath, QSize size, const QColor& tint = QColor(),
                  Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

// An icon of the set above in one colour.
QIcon tintedIcon(const char* name, const QColor& tint, int size = 24);

} // namespace sonvarex::ui
