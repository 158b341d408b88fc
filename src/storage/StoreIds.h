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
            throw JsonReadError(std::string(what) + ": " + std::to_string(id) + " leaves no next id");
        next = std::max(next, id + 1);
    }

    std::int64_t value() const { return next; }

private:
    static void check(std::int64_t id, std::string_view what)
    {
        if (id == std::numeric_limits<std::int64_t>::max())
            throw JsonReadError(std::string(what) + ": " + std::to_string(id) + " leaves no next id");
    }

    std::int64_t next;
};

} // namespace sonvarex
