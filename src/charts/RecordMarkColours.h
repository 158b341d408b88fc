#pragma once
// The colours of a record's A-B range and its marks, wherever a chart of the record shows them.

#include "charts/ChartSeries.h"

namespace sonvarex::ui {

inline constexpr ChartColor selectionYellow{255, 235, 59};
inline constexpr ChartColor markBlue{33, 150, 243};

} // namespace sonvarex::ui
