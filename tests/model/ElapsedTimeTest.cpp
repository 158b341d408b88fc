#include "model/ElapsedTime.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace sonvarex {
namespace {

TEST(ElapsedTime, WholeHoursMinutesAndSecondsWithoutALimitOnTheHours)
{
    struct Case {
        std::int64_t milliseconds;
        const char* text;
    };
    const Case cases[] = {
        {3723000, "01:02:03"},    {0, "00:00:00"},
        {360000000, "100:00:00"}, {59999, "00:00:59"}, // a second shows once it is whole
        {-1500, "00:00:00"},                           // a clock stepped back reads no time, not "-1"
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatElapsedTime(std::chrono::milliseconds(c.milliseconds)), c.text) << c.milliseconds;
}

} // namespace
} // namespace sonvarex
