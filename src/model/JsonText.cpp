/*
 * Turns Json values into compact text and back, and converts single values to C++ types with
 * failures told in English and Chinese. Incoming text passes through toValidUtf8 and then a
 * depth-limited parse, whose errors become JsonFormatError. The typed readers fetch a member with
 * requireKey, convert it strictly and check its range last, so a failure names the key it came
 * from. The bounded readers differ on sizes that are too large: the cause goes to the caller's
 * ReadLog and the maximum is returned. No state is kept between calls.
 */
#include "model/JsonText.h"

#include <algorithm>
#include <cmath>

#include "model/NumberText.h"

namespace sonvarex {

namespace {

void appendText(std::string& out, const Json& text)
{
    out += text.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends to one string and calls itself for each element, so the nesting of the value sets the
// stack needed. Reals go through realText: 2.0 is written "2.0" and not "2", which jsonReal would
// refuse on the way back.
void encodeInto(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    // Integers above the int64 maximum exist only as this kind; read as signed,
    // 18446744073709551615 would be written as -1.
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float: {
        const double x = value.get<double>();
        // Checked before anything is appended, because realText would give NaN or Infinity, for
        // which JSON has no literal.
        if (!std::isfinite(x))
            throw JsonEncodeError("Converting object to an encodable object failed: " + realText(x));
        out += realText(x);
        break;
    }
    case Json::value_t::string:
        appendText(out, value);
        break;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            encodeInto(out, element);
        }
        out += ']';
        break;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            // The key is wrapped as a Json string so that it gets the same quoting and UTF-8
            // replacement as a text value.
            appendText(out, Json(key));
            out += ':';
            encodeInto(out, element);
        }
        out += '}';
        break;
    }
    // Binary and discarded values end here, as JSON text has no form for them.
    default:
        throw JsonEncodeError("Converting object to an encodable object failed");
    }
}

// The kinds a reader expects, in both languages.
struct ExpectedKind {
    std::string_view english;
    std::string_view chinese;
};
constexpr ExpectedKind anInteger{"an integer", "整数"};
constexpr ExpectedKind aDecimal{"a decimal number", "小数"};
constexpr ExpectedKind aText{"a text", "文本"};
constexpr ExpectedKind aBool{"a bool", "布尔值"};
constexpr ExpectedKind anObject{"an object", "对象"};
constexpr ExpectedKind anArray{"an array", "数组"};
// For requireKey when the parent itself is of the wrong kind: "delay: expected an object holding
// it, found array".
constexpr ExpectedKind anObjectHoldingIt{"an object holding it", "包含它的对象"};

// The Chinese name of the kind found (its English name is the parser's type_name).
std::string_view chineseKindName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "空值";
    case Json::value_t::object:
        return "对象";
    case Json::value_t::array:
        return "数组";
    case Json::value_t::string:
        return "文本";
    case Json::value_t::boolean:
        return "布尔值";
    // The three number kinds share one word, just as type_name() says "number" for each; a literal
    // 5 read as a real gives "expected a decimal number, found number".
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "数字";
    case Json::value_t::binary:
        return "二进制数据";
    default:
        return value.type_name();
    }
}

ReadCause cause(std::string_view what, const std::string& english, const std::string& chinese)
{
    return readCauseIn(what, {english, chinese});
}

ReadCause typeError(std::string_view what, const ExpectedKind& expected, const Json& value)
{
    return cause(what, "expected " + std::string(expected.english) + ", found " + value.type_name(),
                 "应为" + std::string(expected.chinese) + "，实为" + std::string(chineseKindName(value)));
}

ReadCause outOfRange(std::string_view what)
{
    return cause(what, "integer out of range", "整数超出范围");
}

ReadCause below(std::string_view what, const std::string& value, const std::string& bound)
{
    return cause(what, value + " is below " + bound, value + " 小于 " + bound);
}

ReadCause above(std::string_view what, const std::string& value, const std::string& bound)
{
    return cause(what, value + " is above " + bound, value + " 大于 " + bound);
}

// A size past its maximum that the maximum stands for.
ReadCause standsIn(ReadCause past, const std::string& maximum)
{
    past.english += ", which stands for it";
    past.chinese += "，以 " + maximum + " 代替";
    return past;
}

ReadCause formatError(std::string_view detail)
{
    return {"FormatException: " + std::string(detail), "JSON 格式错误：" + std::string(detail)};
}

// The parser's English detail as it gives it; in Chinese where the text stops reading, counted as the parser
// counts: byte is the bytes read up to and including the one it stopped at.
ReadCause parseError(std::string_view text, const Json::parse_error& e)
{
    ReadCause told = formatError(e.what());
    // Turns the parser's count of bytes read into the offset of the byte it stopped at. The count
    // can run past the text when input ends too early, hence the clamp that keeps substr in range.
    const std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t column = lastBreak == std::string_view::npos ? at + 1 : at - lastBreak;
    told.chinese = "JSON 格式错误：第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列无法解析";
    return told;
}

} // namespace

ReadCause readCauseIn(std::string_view where, const ReadCause& inner)
{
    return {std::string(where) + ": " + inner.english, std::string(where) + "：" + inner.chinese};
}

ReadCause readCauseIn(const ReadCause& where, const ReadCause& inner)
{
    return {where.english + ": " + inner.english, where.chinese + "：" + inner.chinese};
}

ReadCause notIndexCause(std::string_view what, std::int64_t index, std::string_view typeName)
{
    const std::string number = std::to_string(index);
    return cause(what, "index " + number + " is not a " + std::string(typeName),
                 "索引 " + number + " 不对应任何取值");
}

std::string encodeJson(const Json& value)
{
    std::string out;
    encodeInto(out, value);
    return out;
}

Json decodeJson(std::string_view text)
{
    // Repaired first because the parser rejects invalid UTF-8. The positions in parseError
    // therefore refer to this repaired text, not to the argument.
    const std::string valid = toValidUtf8(text);
    try {
        return Json::parse(valid, [](int depth, Json::parse_event_t event, Json&) {
            const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
            // The outermost container arrives with depth 0, so 512 levels pass and the 513th
            // throws as it opens, before its contents are built. The exception is no
            // Json::exception, so it leaves past both handlers below.
            if (opens && depth >= maxJsonDepth)
                throw JsonFormatError(ReadCause{"FormatException: nested deeper than " + std::to_string(maxJsonDepth),
                                                "JSON 格式错误：嵌套超过 " + std::to_string(maxJsonDepth) + " 层"});
            return true;
        });
    } catch (const Json::parse_error& e) {
        // parse_error derives from Json::exception and has to be caught first; only it carries a
        // byte position.
        throw JsonFormatError(parseError(valid, e));
    } catch (const Json::exception& e) {
        // Takes errors without a position, such as the out_of_range raised for a number like
        // 1e999.
        throw JsonFormatError(formatError(e.what()));
    }
}

std::string toValidUtf8(std::string_view text)
{
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A length still 0 after the tests marks a byte that cannot begin a sequence: a stray
        // continuation byte, 0xC0 or 0xC1 (overlong by nature), or anything above 0xF4.
        std::size_t length = 0;
        std::uint32_t minimum = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            minimum = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            minimum = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            minimum = 0x10000;
        }
        // The end test comes before the loop reads text[i + k], so a sequence cut off at the end
        // of the text is never read past it.
        bool valid = length != 0 && i + length <= n;
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. For C3 A9 the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
        std::uint32_t code = length ? (c & (0x7F >> length)) : 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Well-formed bytes can still hold a forbidden code: E0 80 80 decodes to 0, below 0x800
        // and so overlong; ED A0 80 is the surrogate 0xD800; F4 90 80 80 is 0x110000.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += replacement;
            ++i;
            // A broken sequence is replaced as one: skip its continuation bytes.
            while (i < n && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 && length > 1) {
                // At most length - 1 bytes are skipped, the number the lead byte promised. E2 82
                // followed by "A" becomes one U+FFFD and "A"; further continuation bytes each get
                // a replacement of their own.
                ++i;
                --length;
            }
        }
    }
    return out;
}

std::int64_t jsonInt64(const Json& value, std::string_view what)
{
    // Tested first because is_number_integer() is also true for unsigned values, and the parser
    // stores non-negative literals as unsigned. Without the bound, 9223372036854775808 would turn
    // negative in the cast.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonReadError(outOfRange(what));
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    throw JsonReadError(typeError(what, anInteger, value));
}

int jsonInt(const Json& value, std::string_view what)
{
    const auto v = jsonInt64(value, what);
    // Compared while still 64 bits wide; after the cast an overflow could no longer be seen.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw JsonReadError(outOfRange(what));
    return static_cast<int>(v);
}

double jsonReal(const Json& value, std::string_view what)
{
    // The literal 1 is refused and 1.0 accepted; no integer is converted.
    if (!value.is_number_float())
        throw JsonReadError(typeError(what, aDecimal, value));
    const double x = value.get<double>();
    if (!std::isfinite(x))
        throw JsonReadError(cause(what, "not a finite number", "不是有限数"));
    return x;
}

std::string jsonText(const Json& value, std::string_view what)
{
    if (!value.is_string())
        throw JsonReadError(typeError(what, aText, value));
    return value.get<std::string>();
}

bool jsonBool(const Json& value, std::string_view what)
{
    if (!value.is_boolean())
        throw JsonReadError(typeError(what, aBool, value));
    return value.get<bool>();
}

// Returns the argument itself, so the reference lives only as long as the value passed in. The
// same holds for jsonArray.
const Json& jsonObject(const Json& value, std::string_view what)
{
    if (!value.is_object())
        throw JsonReadError(typeError(what, anObject, value));
    return value;
}

const Json& jsonArray(const Json& value, std::string_view what)
{
    if (!value.is_array())
        throw JsonReadError(typeError(what, anArray, value));
    return value;
}

// Anything that is not an object gives false instead of an exception, so hasValue can go on to
// find() without a check of its own.
bool hasKey(const Json& object, std::string_view key)
{
    return object.is_object() && object.contains(key);
}

bool hasValue(const Json& object, std::string_view key)
{
    if (!hasKey(object, key))
        return false;
    return !object.find(key)->is_null();
}

// The reference points into object and must not outlive it. A null member counts as present here
// and is refused later by the typed conversion.
const Json& requireKey(const Json& object, std::string_view key)
{
    if (!object.is_object())
        throw JsonReadError(typeError(key, anObjectHoldingIt, object));
    const auto it = object.find(key);
    if (it == object.end())
        throw JsonReadError(ReadCause{"missing key " + std::string(key), "缺少键 " + std::string(key)});
    return *it;
}

int readIntInRange(const Json& o, std::string_view key, int minimum, int maximum)
{
    // A literal outside the int range already fails here as "integer out of range", without naming
    // minimum or maximum.
    const int value = readInt(o, key);
    if (value < minimum)
        throw JsonReadError(below(key, std::to_string(value), std::to_string(minimum)));
    if (value > maximum)
        throw JsonReadError(above(key, std::to_string(value), std::to_string(maximum)));
    return value;
}

double readRealInRange(const Json& o, std::string_view key, double minimum, double maximum)
{
    // The value is finite once read, so no NaN can slip through the two comparisons.
    const double value = readReal(o, key);
    if (value < minimum)
        throw JsonReadError(below(key, realText(value), realText(minimum)));
    if (value > maximum)
        throw JsonReadError(above(key, realText(value), realText(maximum)));
    return value;
}

double readPositiveReal(const Json& o, std::string_view key, double maximum)
{
    const double value = readReal(o, key);
    if (!(value > 0))
        throw JsonReadError(cause(key, realText(value) + " is not above 0", realText(value) + " 不大于 0"));
    if (value > maximum)
        throw JsonReadError(above(key, realText(value), realText(maximum)));
    return value;
}

double readBoundedReal(const Json& o, std::string_view key, double maximum, ReadLog& log)
{
    // Called with the default maximum, the largest double, so that only a missing, mistyped or
    // non-positive value raises; the caller's maximum is applied below.
    const double value = readPositiveReal(o, key);
    if (value <= maximum)
        return value;
    log.skip(standsIn(above(key, realText(value), realText(maximum)), realText(maximum)));
    return maximum;
}

int readBoundedInt(const Json& o, std::string_view key, int minimum, int maximum, ReadLog& log)
{
    // Read wide, so that an integer past the int range is a size past its bound like any other.
    const std::int64_t value = readInt64(o, key);
    if (value < minimum)
        throw JsonReadError(below(key, std::to_string(value), std::to_string(minimum)));
    if (value <= maximum)
        return static_cast<int>(value);
    // With maximum 100, a stored 3000000000 is logged as "3000000000 is above 100, which stands
    // for it" after the key, and 100 is returned.
    log.skip(standsIn(above(key, std::to_string(value), std::to_string(maximum)), std::to_string(maximum)));
    return maximum;
}

} // namespace sonvarex
