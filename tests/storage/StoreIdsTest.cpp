#include "storage/StoreIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace sonvarex {
namespace {

constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();

// The counter after a load is handed out and then incremented, so it must stay below the top of the range.
TEST(NextIdAfterLoad, RefusesWhatWouldPutTheCounterAtTheTop)
{
    struct Case {
        std::int64_t stored;
        std::vector<std::int64_t> ids;
        std::optional<std::int64_t> next; // none: the load raises
    };
    const Case cases[] = {
        {top - 1, {}, top - 1},
        {top, {}, std::nullopt},
        {1, {top - 2}, top - 1},
        // The counter became the top, and the next add overflowed it.
        {1, {top - 1}, std::nullopt},
        {1, {top}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nextId " << c.stored << ", " << c.ids.size() << " ids");
        try {
            NextIdAfterLoad next(c.stored);
            for (const auto id : c.ids)
                next.seen(id, "id");
            ASSERT_TRUE(c.next) << "no error";
            EXPECT_EQ(next.value(), *c.next);
        } catch (const JsonReadError& e) {
            EXPECT_FALSE(c.next) << e.what();
        }
    }
}

} // namespace
} // namespace sonvarex
