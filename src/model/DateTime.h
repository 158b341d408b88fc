#pragma once
// A local date and time as the system stores it: no time zone, microsecond resolution.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonvarex {

struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;

    static LocalDateTime now();
    // The local time of an instant given in milliseconds since the epoch.
    static LocalDateTime fromEpochMilliseconds(std::int64_t milliseconds);

    // Whether every field is within its calendar range.
    bool valid() const;

    auto operator<=>(const LocalDateTime&) const = default;
};

// Microseconds from a to b, counted on the calendar (no time zone, no daylight saving).
std::int64_t microsecondsBetween(const LocalDateTime& a, const LocalDateTime& b);

// Milliseconds after a local date-time, on the calendar; the microseconds are kept.
LocalDateTime addMilliseconds(const LocalDateTime& t, std::int64_t milliseconds);

// The stored form "2024-03-05 07:08:09.000", with three more digits when the microseconds are not zero.
std::string dateTimeText(const LocalDateTime& t);

// Reads the stored form, also with a "T" between date and time, without seconds or fraction, or a date
// alone; none when the text is not a valid date-time.
std::optional<LocalDateTime> parseDateTimeText(std::string_view text);

// Milliseconds since the epoch, now.
std::int64_t epochMillisecondsNow();

} // namespace sonvarex
