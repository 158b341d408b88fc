#include "model/JsonText.h"

#include <gtest/gtest.h>
#include <limits>

namespace sonvarex {
namespace {

TEST(JsonTextEncode, WritesCompactJsonWithTheSystemsRealText)
{
    Json object;
    object["b"] = 1.0;
    object["a"] = 1;
    object["tiny"] = 1e-7;
    object["small"] = 1e-6;
    object["big"] = 1e21;
    object["neg"] = -40.0;
    object["list"] = Json::array({0.5, 2, "x", nullptr, true});
    object["nested"] = Json{{"k", "v"}};
    EXPECT_EQ(encodeJson(object), R"({"b":1.0,"a":1,"tiny":1e-7,"small":0.000001,"big":1e+21,"neg":-40.0,)"
                                  R"("list":[0.5,2,"x",null,true],"nested":{"k":"v"}})");
}

TEST(JsonTextEncode, EscapesTextsAndReplacesInvalidUtf8)
{
    EXPECT_EQ(encodeJson(Json("quote\" back\\ nl\n 振")), "\"quote\\\" back\\\\ nl\\n 振\"");
    EXPECT_EQ(encodeJson(Json(std::string("bad\xFF"))), "\"bad\xEF\xBF\xBD\"");
    Json keyed;
    keyed[std::string("k\xC3")] = 1;
    EXPECT_EQ(encodeJson(keyed), "{\"k\xEF\xBF\xBD\":1}");
}

TEST(JsonTextEncode, RefusesNonFiniteReals)
{
    for (double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(encodeJson(Json{{"v", x}}), JsonEncodeError);
}

TEST(JsonTextDecode, KeepsIntegersAndRealsApart)
{
    const Json j = decodeJson(R"({"i":1,"r":1.0,"e":1e2,"n":-3})");
    EXPECT_EQ(jsonInt64(j["i"], "i"), 1);
    EXPECT_EQ(jsonInt64(j["n"], "n"), -3);
    EXPECT_EQ(jsonReal(j["r"], "r"), 1.0);
    EXPECT_EQ(jsonReal(j["e"], "e"), 100.0);
    EXPECT_THROW(jsonReal(j["i"], "i"), JsonReadError) << "an integer literal is not a real";
    EXPECT_THROW(jsonInt64(j["r"], "r"), JsonReadError) << "a real literal is not an integer";
}

TEST(JsonTextDecode, ReportsTextThatIsNotJsonAsAFormatError)
{
    for (const char* text : {"", "{", "{\"a\":}", "[1,2", "NaN", "{'a':1}"})
        EXPECT_THROW(decodeJson(text), JsonFormatError) << text;
    EXPECT_EQ(jsonText(decodeJson(std::string("\"a\xFF\"")), "t"), "a\xEF\xBF\xBD")
        << "invalid UTF-8 from outside is replaced, not refused";
}

TEST(JsonTextDecode, RefusesNestingDeeperThanTheLimit)
{
    const auto nested = [](int depth, const std::string& open, const std::string& core, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += core;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    EXPECT_NO_THROW(decodeJson(nested(maxJsonDepth, "[", "", "]")));
    EXPECT_NO_THROW(decodeJson(nested(maxJsonDepth, R"({"a":)", "0", "}")));
    EXPECT_THROW(decodeJson(nested(maxJsonDepth + 1, "[", "", "]")), JsonFormatError);
    EXPECT_THROW(decodeJson(nested(maxJsonDepth + 1, R"({"a":)", "0", "}")), JsonFormatError);
    // Deep enough to run the recursive encoder out of stack.
    EXPECT_THROW(decodeJson(nested(200000, "[", "", "]")), JsonFormatError);
}

TEST(JsonTextStrictReaders, RefuseMissingKeysNullsAndOtherTypes)
{
    const Json j = decodeJson(R"({"t":"x","b":true,"n":null,"big":18446744073709551615,"i32":3000000000})");
    EXPECT_EQ(readText(j, "t"), "x");
    EXPECT_TRUE(readBool(j, "b"));
    EXPECT_THROW(readText(j, "missing"), JsonReadError);
    EXPECT_THROW(readText(j, "n"), JsonReadError);
    EXPECT_THROW(readBool(j, "t"), JsonReadError);
    EXPECT_THROW(readInt64(j, "big"), JsonReadError);
    EXPECT_EQ(readInt64(j, "i32"), 3000000000LL);
    EXPECT_THROW(readInt(j, "i32"), JsonReadError);
    EXPECT_TRUE(hasKey(j, "n"));
    EXPECT_FALSE(hasValue(j, "n"));
    EXPECT_FALSE(hasKey(j, "missing"));
    EXPECT_THROW(requireKey(Json::array(), "t"), JsonReadError);
    EXPECT_THROW(readReal(decodeJson(R"({"r":1e400})"), "r"), JsonReadError);
}

TEST(JsonTextValidUtf8, ReplacesEachBrokenSequence)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xE6\x8C\xAF", "\xE6\x8C\xAF"},
        {"a\xE6\x8C", "a\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\x80x", "\xEF\xBF\xBDx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toValidUtf8(c.in), c.out);
}

} // namespace
} // namespace sonvarex
