/*
 * Checks a value type that holds one of several kinds, from null and numbers to lists and maps.
 * Reading it as the wrong kind throws instead of converting, while looking up an absent key gives
 * a null pointer.
 */
#include "engine/device/ChannelValue.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

TEST(ChannelValue, HoldsEachKindAndRefusesTheOthers)
{
    const ChannelValue block(ChannelValue::Map{{"data", std::vector<std::int32_t>{1, -2, 3}},
                                               {"chs", 1},
                                               {"countPerCh", std::int64_t{3}},
                                               {"name", "x"},
                                               {"gain", 0.5},
                                               {"ok", true},
                                               {"list", ChannelValue::List{ChannelValue(), 7}}});
    ASSERT_TRUE(block.isMap());
    // The results of find are dereferenced unchecked because these keys were put in above.
    EXPECT_EQ(block.find("data")->asInt32List(), (std::vector<std::int32_t>{1, -2, 3}));
    EXPECT_EQ(block.find("chs")->asInt(), 1);
    // C++ prefers converting a string literal to bool over std::string, so this read would throw
    // if the literal had been stored as a flag.
    EXPECT_EQ(block.find("name")->asText(), "x");
    EXPECT_EQ(block.find("gain")->asReal(), 0.5);
    EXPECT_TRUE(block.find("ok")->asBool());
    EXPECT_TRUE(block.find("list")->asList()[0].isNull());
    EXPECT_EQ(block.find("missing"), nullptr);
    EXPECT_EQ(ChannelValue(3).find("data"), nullptr) << "a value that is no map has no keys";
    EXPECT_THROW(block.find("chs")->asText(), std::logic_error);
    EXPECT_THROW(block.find("gain")->asInt(), std::logic_error) << "a double is not an integer";
    EXPECT_THROW(ChannelValue().asBool(), std::logic_error);
}

TEST(ChannelValue, ComparesByKindAndContent)
{
    // Integer width is not part of the kind: an int and a 64-bit integer of equal value compare
    // equal, but an integer and a double do not.
    EXPECT_EQ(ChannelValue(1), ChannelValue(std::int64_t{1}));
    EXPECT_FALSE(ChannelValue(1) == ChannelValue(1.0));
    EXPECT_FALSE(ChannelValue("1") == ChannelValue(1));
    EXPECT_EQ(ChannelValue(ChannelValue::List{1, "a"}), ChannelValue(ChannelValue::List{1, "a"}));
    EXPECT_FALSE(ChannelValue(std::vector<std::int32_t>{1}) == ChannelValue(ChannelValue::List{1}))
        << "a list of 32-bit integers is its own kind";
}

} // namespace
} // namespace sonvarex
