#pragma once
// How one axis of the spectrum chart is scaled, and the bounds a chart keeps while zooming.

#include "model/Enumerations.h"

namespace sonvarex {

struct AxisSettings {
    double min = 1.0;
    double max = 1000.0;
    AxisMode mode = AxisMode::log;
    bool autoScale = true; // JSON key "auto"
};

struct AxisRange {
    double min = 0.0;
    double max = 0.0;
};

inline AxisSettings copyAxisSettings(const AxisSettings& axis)
{
    return axis;
}

} // namespace sonvarex
