#pragma once
// The pieces every chart view shares: the tool buttons of its title row and the palette as Qt colours.

#include <QColor>
#include <QString>
#include <QToolButton>
#include <functional>

#include "charts/ChartSeries.h"

namespace sonvarex::ui {

inline QColor toQColor(ChartColor color)
{
    return QColor(color.red, color.green, color.blue);
}

// channelColor of an input position as a Qt colour (legends, value cards).
inline QColor channelQColor(int inputIndex)
{
    return toQColor(channelColor(inputIndex));
}

// A 20 x 20 picture on a white circle at alpha 100 with 2 units around it; a click runs action, label is
// its tooltip. picture is a resource path (":/images/xaxis.svg").
QToolButton* chartToolButton(const QString& picture, std::function<void()> action, const QString& label,
                             QWidget* parent = nullptr);

} // namespace sonvarex::ui
