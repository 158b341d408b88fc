/*
 * Tests local date and time values: writing them as text, parsing text back, and calendar
 * arithmetic in milliseconds and microseconds. Parsing returns an empty optional for text it
 * refuses, so results are compared directly with a value or checked for being empty. The
 * arithmetic tests concentrate on leap days and on month, year and 1970 boundaries.
 */
#include "model/DateTime.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

// Milliseconds and microseconds are separate fields, each from 0 to 999, and default to zero here
// to keep the cases short.
LocalDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0, int us = 0)
{
    return LocalDateTime{y, mo, d, h, mi, s, ms, us};
}

TEST(DateTimeText, WritesMillisecondsAndMicrosecondsOnlyWhenPresent)
{
    // Milliseconds are written even when zero, as .000; three more digits follow when the
    // microseconds are not zero.
    EXPECT_EQ(dateTimeText(at(2024, 3, 5, 7, 8, 9)), "2024-03-05 07:08:09.000");
    EXPECT_EQ(dateTimeText(at(2024, 3, 5, 7, 8, 9, 45)), "2024-03-05 07:08:09.045");
    EXPECT_EQ(dateTimeText(at(2024, 3, 5, 7, 8, 9, 45, 6)), "2024-03-05 07:08:09.045006");
}

TEST(DateTimeText, ReadsBackWhatItWrites)
{
    for (const auto& t : {at(2024, 3, 5, 7, 8, 9), at(1999, 12, 31, 23, 59, 59, 999, 999), at(2024, 2, 29, 0, 0, 0, 1)})
        EXPECT_EQ(parseDateTimeText(dateTimeText(t)), t) << dateTimeText(t);
}

TEST(DateTimeParseText, AcceptsShorterFormsAndRefusesBrokenDates)
{
    EXPECT_EQ(parseDateTimeText("2024-03-05T07:08:09"), at(2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(parseDateTimeText("2024-03-05 07:08"), at(2024, 3, 5, 7, 8, 0));
    EXPECT_EQ(parseDateTimeText("2024-03-05"), at(2024, 3, 5, 0, 0, 0));
    // The digits after the point are a decimal fraction, so .5 means 500 ms and not 5 ms.
    EXPECT_EQ(parseDateTimeText("2024-03-05 07:08:09.5"), at(2024, 3, 5, 7, 8, 9, 500));
    // 2023 has no 29 February. Month and day need two digits, a point needs digits after it, and
    // nothing may follow the time.
    for (const char* bad : {"", "yesterday", "2024-13-01 00:00:00", "2023-02-29 00:00:00", "2024-03-05 24:00:00",
                            "2024-03-05 07:08:09.", "2024-3-5 07:08:09", "2024-03-05 07:08:09 junk"})
        EXPECT_FALSE(parseDateTimeText(bad).has_value()) << bad;
}

TEST(DateTimeMicrosecondsBetween, CountsOnTheCalendar)
{
    // 2024 is a leap year: one second to midnight plus the whole of 29 February makes 86401 s.
    EXPECT_EQ(microsecondsBetween(at(2024, 2, 28, 23, 59, 59), at(2024, 3, 1, 0, 0, 0)), (86400LL + 1) * 1000000);
    EXPECT_EQ(microsecondsBetween(at(2024, 1, 1, 0, 0, 0, 0, 1), at(2024, 1, 1, 0, 0, 0, 1, 0)), 999);
    EXPECT_EQ(microsecondsBetween(at(2024, 1, 1, 0, 0, 1), at(2024, 1, 1, 0, 0, 0)), -1000000);
}

TEST(DateTimeAddMilliseconds, CountsOnTheCalendarAndKeepsTheMicroseconds)
{
    struct Case {
        LocalDateTime from;
        std::int64_t milliseconds;
        LocalDateTime expected;
    };
    // In the first case 59.500 s plus 1.5 s passes midnight into the leap day, and the 7
    // microseconds stay as they were. 2100 is not a leap year but 2000 is. The 1970 case needs
    // rounding downwards, since the count there is negative.
    const Case cases[] = {
        {at(2024, 2, 28, 23, 59, 59, 500, 7), 1500, at(2024, 2, 29, 0, 0, 1, 0, 7)},
        {at(2023, 12, 31, 23, 0, 0), 3600000, at(2024, 1, 1, 0, 0, 0)},
        {at(2024, 3, 1, 0, 0, 0), -1, at(2024, 2, 29, 23, 59, 59, 999)},
        {at(2100, 2, 28, 12, 0, 0), 86400000, at(2100, 3, 1, 12, 0, 0)},
        {at(2000, 2, 28, 12, 0, 0), 86400000, at(2000, 2, 29, 12, 0, 0)},
        {at(1970, 1, 1, 0, 0, 0), -1, at(1969, 12, 31, 23, 59, 59, 999)},
    };
    for (const Case& c : cases) {
        const LocalDateTime got = addMilliseconds(c.from, c.milliseconds);
        EXPECT_EQ(got, c.expected) << dateTimeText(c.from) << " + " << c.milliseconds << " ms gave " << dateTimeText(got);
        // Checks the two functions against each other, as the difference must give back the amount
        // added.
        EXPECT_EQ(microsecondsBetween(c.from, got), c.milliseconds * 1000) << dateTimeText(c.from);
    }
}

TEST(DateTimeLocal, NowIsAValidDate)
{
    EXPECT_TRUE(LocalDateTime::now().valid());
    // A lower bound in milliseconds; a count in seconds would be about a thousand times too small
    // to pass.
    EXPECT_GT(epochMillisecondsNow(), 1700000000000LL);
}

} // namespace
} // namespace sonvarex
