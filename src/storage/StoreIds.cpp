/*
 * Finds the next free id by scanning raw text for a key and its number, without parsing the JSON.
 */
#include "storage/StoreIds.h"

#include <cctype>
#include <charconv>

namespace sonvarex {

std::int64_t nextIdAboveKey(std::string_view text, std::string_view key, std::int64_t offset)
{
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max() - 1;
    std::int64_t next = 1;
    const auto skip = [&](std::size_t at, std::string_view what) {
        while (at < text.size() && what.find(text[at]) != std::string_view::npos)
            ++at;
        return at;
    };
    for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        // The quote before the key rules out longer names: in "grid": 9 the key id is passed over.
        if (at == 0 || text[at - 1] != '"')
            continue;
        std::size_t end = skip(at + key.size(), "\\");
        if (end >= text.size() || text[end] != '"')
            continue;
        end = skip(end + 1, " \t\r\n");
        if (end >= text.size() || text[end] != ':')
            continue;
        end = skip(end + 1, " \t\r\n");
        std::int64_t value = 0;
        const auto [stop, error] = std::from_chars(text.data() + end, text.data() + text.size(), value);
        // Numbers out of range are passed over, which keeps the sum at or below top. With offset
        // 1, \"id\":41 gives 42.
        if (error != std::errc() || value > top - offset)
            continue;
        next = std::max(next, value + offset);
    }
    return next;
}

} // namespace sonvarex
