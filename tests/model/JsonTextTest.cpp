/*
 * Pins down the JSON layer from text to values and back. Encoding must give one exact compact
 * text, decoding must keep integers and reals apart and limit the nesting, and the strict readers
 * must throw instead of converting. Every refusal carries its cause in English and Chinese, and a
 * ReadLog collects such causes when a reader carries on with a default. The last test covers the
 * UTF-8 repair whose replacement character also shows up in the encoding and decoding tests.
 */
#include "model/JsonText.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <regex>

namespace sonvarex {
namespace {

TEST(JsonTextEncode, WritesCompactJsonWithTheSystemsRealText)
{
    // "b" is set before "a" and must stay first, since the keys keep the order of insertion. The
    // reals sit on both sides of the switch to exponents: 1e-6 is still written out as 0.000001,
    // while 1e-7 and 1e21 are not.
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
    // 0xC3 opens a two-byte sequence that ends here too early. Keys need the same repair as
    // values, or one bad key would make the whole object unwritable.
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
    // The form of the literal decides the kind, not its value: 1 is an integer, while 1.0 and 1e2
    // are reals although both are whole.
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
    // Wraps core in depth pairs, so nested(2, "[", "", "]") gives "[[]]".
    const auto nested = [](int depth, const std::string& open, const std::string& core, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += core;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // The limit itself is still accepted and one level more is refused, for arrays and objects
    // alike.
    EXPECT_NO_THROW(decodeJson(nested(maxJsonDepth, "[", "", "]")));
    EXPECT_NO_THROW(decodeJson(nested(maxJsonDepth, R"({"a":)", "0", "}")));
    EXPECT_THROW(decodeJson(nested(maxJsonDepth + 1, "[", "", "]")), JsonFormatError);
    EXPECT_THROW(decodeJson(nested(maxJsonDepth + 1, R"({"a":)", "0", "}")), JsonFormatError);
    // Deep enough to run the recursive encoder out of stack.
    EXPECT_THROW(decodeJson(nested(200000, "[", "", "]")), JsonFormatError);
}

TEST(JsonTextStrictReaders, RefuseMissingKeysNullsAndOtherTypes)
{
    // "big" is 2^64 - 1, which fits an unsigned 64-bit integer but not the signed one readInt64
    // returns. "i32" is above 2147483647, so it passes readInt64 and fails readInt.
    const Json j = decodeJson(R"({"t":"x","b":true,"n":null,"big":18446744073709551615,"i32":3000000000})");
    EXPECT_EQ(readText(j, "t"), "x");
    EXPECT_TRUE(readBool(j, "b"));
    EXPECT_THROW(readText(j, "missing"), JsonReadError);
    EXPECT_THROW(readText(j, "n"), JsonReadError);
    EXPECT_THROW(readBool(j, "t"), JsonReadError);
    EXPECT_THROW(readInt64(j, "big"), JsonReadError);
    EXPECT_EQ(readInt64(j, "i32"), 3000000000LL);
    EXPECT_THROW(readInt(j, "i32"), JsonReadError);
    // A key holding null exists but has no value; code that treats null as absent has to ask
    // hasValue, not hasKey.
    EXPECT_TRUE(hasKey(j, "n"));
    EXPECT_FALSE(hasValue(j, "n"));
    EXPECT_FALSE(hasKey(j, "missing"));
    EXPECT_THROW(requireKey(Json::array(), "t"), JsonReadError);
    // 1e400 is past the largest double, about 1.8e308, and must not come through as infinity.
    EXPECT_THROW(readReal(decodeJson(R"({"r":1e400})"), "r"), JsonReadError);
}

// Each cause a reader gives, in English (as what() and the console say it) and in Chinese, the context a reader
// adds in front (a key, a list's position) kept in both.
TEST(JsonTextCauses, TellEachFormInBothLanguages)
{
    const Json j = decodeJson(R"({"t":"x","b":true,"n":null,"i":5,"r":2.5,"zero":0.0,"o":{},"a":[],)"
                              R"("big":18446744073709551615,"i32":3000000000,"mode":7})");
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {"integer found text", [&] { readInt(j, "t"); }, "t: expected an integer, found string", "t：应为整数，实为文本"},
        {"decimal found integer", [&] { readReal(j, "i"); }, "i: expected a decimal number, found number",
         "i：应为小数，实为数字"},
        {"text found null", [&] { readText(j, "n"); }, "n: expected a text, found null", "n：应为文本，实为空值"},
        {"bool found decimal", [&] { readBool(j, "r"); }, "r: expected a bool, found number", "r：应为布尔值，实为数字"},
        {"object found array", [&] { jsonObject(j.at("a"), "a"); }, "a: expected an object, found array",
         "a：应为对象，实为数组"},
        {"array found object", [&] { jsonArray(j.at("o"), "o"); }, "o: expected an array, found object",
         "o：应为数组，实为对象"},
        {"text found bool", [&] { readText(j, "b"); }, "b: expected a text, found boolean", "b：应为文本，实为布尔值"},
        {"key of no object", [&] { requireKey(Json::array(), "k"); }, "k: expected an object holding it, found array",
         "k：应为包含它的对象，实为数组"},
        {"missing key", [&] { readText(j, "gone"); }, "missing key gone", "缺少键 gone"},
        {"past 64 bits", [&] { readInt64(j, "big"); }, "big: integer out of range", "big：整数超出范围"},
        {"past 32 bits", [&] { readInt(j, "i32"); }, "i32: integer out of range", "i32：整数超出范围"},
        {"below", [&] { readIntInRange(j, "i", 6, 9); }, "i: 5 is below 6", "i：5 小于 6"},
        {"above", [&] { readIntInRange(j, "i", 1, 4); }, "i: 5 is above 4", "i：5 大于 4"},
        {"not above 0", [&] { readPositiveReal(j, "zero"); }, "zero: 0.0 is not above 0", "zero：0.0 不大于 0"},
        {"real above", [&] { readPositiveReal(j, "r", 2.0); }, "r: 2.5 is above 2.0", "r：2.5 大于 2.0"},
        {"not finite", [] { jsonReal(Json(std::numeric_limits<double>::infinity()), "inf"); }, "inf: not a finite number", "inf：不是有限数"},
        {"no index", [&] { readIndex<AverageMode>(j, "mode"); }, "mode: index 7 is not a AverageMode",
         "mode：索引 7 不对应任何取值"},
        {"nested too deep", [] { decodeJson(std::string(maxJsonDepth + 1, '[')); },
         "FormatException: nested deeper than 512", "JSON 格式错误：嵌套超过 512 层"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const JsonReadError& e) {
            EXPECT_EQ(std::string(e.what()), c.english);
            EXPECT_EQ(e.cause(), (ReadCause{c.english, c.chinese}));
        }
    }
}

// A text that does not parse: the parser's own detail in English, and in Chinese the line and column where it
// stopped, as the parser itself counts them.
TEST(JsonTextCauses, TellWhereATextStopsParsingInBothLanguages)
{
    for (const std::string text : {"{\"a\":}", "{\n  \"a\": 1,\n  \"b\": x\n}", "", "[1, 2", "{\"a\":1}}"}) {
        try {
            decodeJson(text);
            ADD_FAILURE() << "decoded " << text;
        } catch (const JsonFormatError& e) {
            const std::string english = e.what();
            EXPECT_EQ(english.rfind("FormatException: [json.exception.parse_error.", 0), 0u) << english;
            EXPECT_EQ(e.cause().english, english);
            std::smatch at;
            ASSERT_TRUE(std::regex_search(english, at, std::regex("line ([0-9]+), column ([0-9]+)"))) << english;
            EXPECT_EQ(e.cause().chinese, "JSON 格式错误：第 " + at[1].str() + " 行第 " + at[2].str() + " 列无法解析")
                << english;
        }
    }
}

TEST(JsonTextCauses, KeepTheReadersContextInBothLanguages)
{
    const Json j = decodeJson(R"({"lines":70000,"t":1})");
    ReadLog inner;
    // A value above the range is replaced by the bound, 70000 by 65536, and noted in the log; it
    // does not throw.
    EXPECT_EQ(readBoundedInt(j, "lines", 1, 65536, inner), 65536);
    // readOrKeep turns the reader's exception into a note headed "triggers 2" and returns false,
    // so the caller knows that its default stands.
    EXPECT_FALSE(readOrKeep(inner, "triggers 2", [&] { readText(j, "t"); }));
    ReadLog log;
    // Each level puts its own name in front, which makes the final text read from the outermost
    // key inwards: recStartVib, then triggers 2, then t.
    log.skipAll(inner, "recStartVib");
    const std::vector<ReadCause> expected = {
        {"recStartVib: lines: 70000 is above 65536, which stands for it", "recStartVib：lines：70000 大于 65536，以 65536 代替"},
        {"recStartVib: triggers 2: t: expected a text, found number", "recStartVib：triggers 2：t：应为文本，实为数字"},
    };
    EXPECT_EQ(log.causes, expected);
    ASSERT_EQ(log.skipped.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log.skipped[i], expected[i].english) << "the console's text is the English one";
}

TEST(JsonTextValidUtf8, ReplacesEachBrokenSequence)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // The number of replacements depends on where a sequence breaks. A character cut short, such
    // as E6 8C, gives one. C0 can't start any sequence, so it and the following AF give one each.
    // ED A0 80 encodes a surrogate, which UTF-8 forbids, and is replaced as a whole.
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
