#pragma once
// The record's start and stop times as the RMET chunk holds them.

#include <optional>
#include <string_view>

#include "model/DateTime.h"

namespace sonvarex {

// The RMET time text "YYYYMMDDhhmmss" as a local date-time; none for any other length, a part that is not
// decimal digits, or a date that is not on the calendar.
std::optional<LocalDateTime> parseRecordTimestamp(std::string_view text);

} // namespace sonvarex
