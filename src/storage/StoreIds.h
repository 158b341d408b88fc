#pragma once
// The id counter of a store after a load: at least 1 (0 means "not stored") and above every stored id,
// so that no id is handed out twice, and never at the top of the range, where the next id would overflow.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "model/JsonText.h"

namespace sonvarex {

class NextIdAfterLoad {
public:
    // The file's "nextId"; raises JsonReadError when no id is left to hand out.
    explicit NextIdAfterLoad(std::int64_t stored) : next(std::max<std::int64_t>(stored, 1)) { check(stored, "nextId"); }

    // Raises JsonReadError when the stored id leaves no next id.
    void seen(std::int64_t id, std::string_view what)
    {
        // id + 1 may become the counter, which must not stand at the top of the range either.
        if (id >= std::numeric_limits<std::int64_t>::max() - 1)
            throw JsonReadError(readCauseIn(what, {std::to_string(id) + " leaves no next id",
                                                   std::to_string(id) + " 之后再无可用的 id"}));
        next = std::max(next, id + 1);
    }

    std::int64_t value() const { return next; }

private:
    static void check(std::int64_t id, std::string_view what)
    {
        if (id == std::numeric_limits<std::int64_t>::max())
            throw JsonReadError(readCauseIn(what, {std::to_string(id) + " leaves no next id",
                                                   std::to_string(id) + " 之后再无可用的 id"}));
    }

    std::int64_t next;
};

// Above every value of the key in a text that may not decode as JSON: every `"key": n`, also escaped
// inside a JSON text (`\"key\":n`), with offset 0 for a counter (n is the next id) and 1 for an id. At
// least 1, and never at the top of the range.
std::int64_t nextIdAboveKey(std::string_view text, std::string_view key, std::int64_t offset);

} // namespace sonvarex
