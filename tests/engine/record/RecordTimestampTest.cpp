#include "engine/record/RecordTimestamp.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sonvarex {
namespace {

TEST(RecordTimestamp, ReadsFourteenDigitsOfACalendarTime)
{
    struct Case {
        const char* text;
        std::optional<LocalDateTime> expected;
    };
    const std::vector<Case> cases = {
        {"20240305070809", LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0}},
        {"20241231235959", LocalDateTime{2024, 12, 31, 23, 59, 59, 0, 0}},
        {"2024030507080", std::nullopt},
        {"202403050708090", std::nullopt},
        {"----------------", std::nullopt},
        {"", std::nullopt},
        {"2024030507080x", std::nullopt},
        {"+0240305070809", std::nullopt},
        {"20241305070809", std::nullopt},
        {"20240230070809", std::nullopt},
        {"20240305250809", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRecordTimestamp(c.text), c.expected);
    }
}

} // namespace
} // namespace sonvarex
