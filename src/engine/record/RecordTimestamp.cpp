#include "engine/record/RecordTimestamp.h"

#include <algorithm>

namespace sonvarex {

std::optional<LocalDateTime> parseRecordTimestamp(std::string_view text)
{
    if (text.size() != 14)
        return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t size) {
        int value = 0;
        for (std::size_t i = at; i < at + size; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    LocalDateTime t;
    t.year = part(0, 4);
    t.month = part(4, 2);
    t.day = part(6, 2);
    t.hour = part(8, 2);
    t.minute = part(10, 2);
    t.second = part(12, 2);
    if (!t.valid())
        return std::nullopt;
    return t;
}

} // namespace sonvarex
