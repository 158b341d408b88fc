/*
 * Turns a millisecond count into clock text: 3,725,999 ms gives "01:02:05".
 */
#include "model/ElapsedTime.h"

#include <cstdint>
#include <cstdio>

namespace sonvarex {

std::string formatElapsedTime(std::chrono::milliseconds duration)
{
    // A negative length reads "00:00:00"; the division then drops any part of a second.
    const std::int64_t ms = duration.count() < 0 ? 0 : duration.count();
    const std::int64_t s = ms / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
    return text;
}

} // namespace sonvarex
