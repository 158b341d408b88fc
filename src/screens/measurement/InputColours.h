#pragma once
// The colour of an input in legends and value cards; the charts draw the same inputs in the same colours.

#include <QColor>

namespace sonvarex::ui {

inline QColor inputColour(int input)
{
    switch (input) {
    case 0:
        return QColor(33, 150, 243);
    case 1:
        return QColor(243, 127, 32);
    default:
        return QColor(0, 0, 0);
    }
}

} // namespace sonvarex::ui
