#pragma once
// The damaged-file rules every store keeps, checked after a read of fuzzed bytes.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "storage/FileIo.h"

namespace sonvarex::fuzz {

// A read that failed leaves the file as it was, and keeps it at once as "<file>.bad" or (a store that keeps
// its file only before a rewrite) marks it, so that the next rewrite keeps it first.
inline void checkFailedRead(const DamagedFileGuard& guard, std::string_view file, std::string_view bytes)
{
    check(guard.isDamaged() || readDataFile(std::string(file) + ".bad") == std::string(bytes),
          "a file that did not read is neither kept nor marked damaged", file);
    check(readDataFile(file) == std::string(bytes), "a failed read changed the file", file);
}

// Whether the read passed something over: the file then is kept already, or marked to be kept.
inline bool readInPart(const DamagedFileGuard& guard)
{
    return guard.isDamaged() || !guard.keptAs().empty();
}

// After the first rewrite of a file read in part, its original sits beside it as "<file>.bad"; a file read
// whole leaves no copy.
inline void checkKeptOriginal(bool lossy, std::string_view file, std::string_view bytes)
{
    const auto kept = readDataFile(std::string(file) + ".bad");
    if (lossy)
        check(kept == std::string(bytes), "the original of a file read in part was not kept", file);
    else
        check(!kept, "a file read whole was kept as damaged", file);
}

// The next id is at least 1, above every stored id, and leaves one more id after it.
inline void checkNextId(std::int64_t next, const std::vector<std::int64_t>& ids)
{
    check(next >= 1 && next < std::numeric_limits<std::int64_t>::max(), "nextId out of range",
          std::to_string(next));
    for (const auto id : ids)
        check(id < next, "a stored id at or above nextId", std::to_string(id) + " >= " + std::to_string(next));
}

} // namespace sonvarex::fuzz
