#include "charts/SpectrogramColumnRing.h"

#include <gtest/gtest.h>
#include <vector>

namespace sonvarex::ui {
namespace {

using Columns = SpectrogramColumnRing::Columns;

// The window's slots, oldest column first.
std::vector<int> windowSlots(const SpectrogramColumnRing& ring)
{
    std::vector<int> held;
    for (int offset = 0; offset < ring.capacity(); ++offset)
        held.push_back(ring.slotAt(offset));
    return held;
}

TEST(SpectrogramColumnRing, ColumnsWrapAroundTheSlotsBeforeTheOriginToo)
{
    const SpectrogramColumnRing ring(4);
    struct Case {
        std::int64_t column;
        int slot;
    };
    const Case cases[] = {{0, 0}, {3, 3}, {4, 0}, {6, 2}, {-1, 3}, {-4, 0}, {-5, 3}, {4'000'000'000'001, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ring.slotOf(c.column), c.slot) << c.column;
}

// Each move of the window hands out the columns it moves onto, never more than the slots there are, so that a
// slot is emptied once per column it takes, and a frame of an older column moves nothing.
TEST(SpectrogramColumnRing, AdvancingEmptiesAtMostTheCapacity)
{
    SpectrogramColumnRing ring(4);
    EXPECT_FALSE(ring.newest());
    EXPECT_EQ(ring.advanceTo(2), (Columns{-1, 2})) << "the first column fills a whole window";
    EXPECT_EQ(ring.advanceTo(3), (Columns{3, 3}));
    EXPECT_EQ(ring.advanceTo(5), (Columns{4, 5}));
    EXPECT_EQ(ring.advanceTo(5), std::nullopt);
    EXPECT_EQ(ring.advanceTo(4), std::nullopt);
    EXPECT_EQ(ring.newest(), 5);
    EXPECT_EQ(ring.advanceTo(1000), (Columns{997, 1000})) << "a jump far ahead empties the window once";
    EXPECT_EQ(ring.oldest(), 997);

    ring.clear();
    EXPECT_FALSE(ring.newest());
    EXPECT_EQ(ring.advanceTo(7), (Columns{4, 7})) << "cleared, it starts a new window";
}

TEST(SpectrogramColumnRing, TheWindowReadsItsSlotsOldestFirst)
{
    SpectrogramColumnRing ring(4);
    EXPECT_EQ(windowSlots(ring), (std::vector<int>{0, 1, 2, 3})) << "empty: the grid's own order";
    ring.advanceTo(3);
    EXPECT_EQ(windowSlots(ring), (std::vector<int>{0, 1, 2, 3}));
    ring.advanceTo(5);
    EXPECT_EQ(windowSlots(ring), (std::vector<int>{2, 3, 0, 1})) << "columns 2 to 5";
    ring.advanceTo(9);
    EXPECT_EQ(windowSlots(ring), (std::vector<int>{2, 3, 0, 1})) << "columns 6 to 9";
    EXPECT_EQ(ring.slotAt(ring.capacity() - 1), ring.slotOf(*ring.newest()));

    SpectrogramColumnRing one(0);
    EXPECT_EQ(one.capacity(), 1) << "a ring has at least one slot";
    one.advanceTo(-3);
    EXPECT_EQ(windowSlots(one), (std::vector<int>{0}));
}

} // namespace
} // namespace sonvarex::ui
