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

// A file that no longer decodes still shows the ids it handed out.
TEST(NextIdAboveKey, FindsEveryIdOfTheKeyInTextThatDoesNotDecode)
{
    struct Case {
        const char* text;
        std::int64_t offset;
        std::int64_t next;
    };
    const Case cases[] = {
        {R"({"nextId":4,"transducers":[{"id":2},{"id": 9},{"na)", 1, 10},
        {R"({"nextId" : 4, "x)", 0, 4},
        {R"(["{\"databaseId\":7,\"devId\":\"a\"}","{\"data)", 1, 8},
        // Another key that ends the same way, a key that only begins so, and a value that is no number.
        {R"({"devId":50,"identity":60,"id":"70","id":3})", 1, 4},
        {R"({"id":-5})", 1, 1},
        {R"({"id":9223372036854775806})", 1, 1},
        {R"({"id":99999999999999999999})", 1, 1},
        {"", 1, 1},
        {R"({"id)", 1, 1},
    };
    for (const auto& c : cases) {
        const std::string_view key = std::string_view(c.text).find("databaseId") != std::string_view::npos
                                         ? "databaseId"
                                         : (c.offset == 0 ? "nextId" : "id");
        EXPECT_EQ(nextIdAboveKey(c.text, key, c.offset), c.next) << c.text;
    }
}

} // namespace
} // namespace sonvarex
