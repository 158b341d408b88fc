#pragma once
// How one axis of the spectrum chart is scaled, and the bounds a chart keeps while zooming.

#include <string>
#include <utility>

#include "model/Enumerations.h"

namespace sonvarex {

struct AxisSettings {
    AxisSettings() = default;
    AxisSettings(double min, double max, AxisMode mode, bool autoScale, std::string quantity = {})
        : min(min), max(max), mode(mode), autoScale(autoScale), quantity(std::move(quantity))
    {
    }

    double min = 1.0;
    double max = 1000.0;
    AxisMode mode = AxisMode::log;
    bool autoScale = true; // JSON key "auto"
    // What the axis measures (its unit and the kind of value), in words of no language; empty while unknown.
    // A manual range holds for this quantity only.
    std::string quantity;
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
