#pragma once
// The colour of an input in legends and value cards: the charts' palette.

#include <QColor>

#include "charts/ChartSeries.h"

namespace sonvarex::ui {

inline QColor inputColour(int input)
{
    const ChartColor c = channelColor(input);
    return QColor(c.red, c.green, c.blue);
}

} // namespace sonvarex::ui
