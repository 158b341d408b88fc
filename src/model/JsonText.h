#pragma once
// JSON as the data folder stores it: compact text with reals in the system's real text, and strict
// typed reads in which an integer literal is never a real and a real never an integer.

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/Enumerations.h"

namespace sonvarex {

using Json = nlohmann::ordered_json;

// Why a value did not read, in both of the page's languages: english is what the console and what() say.
struct ReadCause {
    std::string english;
    std::string chinese;
    bool operator==(const ReadCause&) const = default;
};

// The cause after the context a reader adds ("key: cause", "triggers 2: cause"), in both languages.
ReadCause readCauseIn(std::string_view where, const ReadCause& cause);
// The same with a context that has words of its own in each language ("trigger 2" / "触发器 2").
ReadCause readCauseIn(const ReadCause& where, const ReadCause& cause);

// The cause of an enumeration's index that names none of its values.
ReadCause notIndexCause(std::string_view what, std::int64_t index, std::string_view typeName);

// A value that is missing, of another type or out of range where a reader needs it. One made from an English
// text alone tells it in both languages.
class JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const std::string& english) : std::runtime_error(english), chinese(english) {}
    explicit JsonReadError(const ReadCause& cause) : std::runtime_error(cause.english), chinese(cause.chinese) {}
    ReadCause cause() const { return {what(), chinese}; }

private:
    std::string chinese;
};

// Text that is not JSON at all (as opposed to JSON that holds the wrong values).
class JsonFormatError : public JsonReadError {
public:
    using JsonReadError::JsonReadError;
};

// A value that JSON cannot hold (NaN or an infinity).
class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a tolerant reader passed over, so that a store can keep the original file before it rewrites it.
struct ReadLog {
    std::vector<std::string> skipped; // as the console says them
    std::vector<ReadCause> causes;    // the same, in both languages
    void skip(const std::string& what) { skip(ReadCause{what, what}); }
    void skip(ReadCause cause)
    {
        skipped.push_back(cause.english);
        causes.push_back(std::move(cause));
    }
    // Every cause of an inner read, after the context `where` when given.
    void skipAll(const ReadLog& inner, std::string_view where = {})
    {
        for (const ReadCause& cause : inner.causes)
            skip(where.empty() ? cause : readCauseIn(where, cause));
    }
    bool lossy() const { return !skipped.empty(); }
};

// Compact JSON; invalid UTF-8 in texts is replaced; non-finite reals raise JsonEncodeError.
std::string encodeJson(const Json& value);

// Arrays and objects nested into each other beyond this are refused: no text of ours comes near it, and the
// recursive steps that follow a decode (encodeJson) would run out of stack on a hostile nesting.
inline constexpr int maxJsonDepth = 512;

// Decodes JSON text; raises JsonFormatError when the text is not JSON or nests deeper than maxJsonDepth.
Json decodeJson(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

// Strict conversions of one value; `what` names it in the error text.
std::int64_t jsonInt64(const Json& value, std::string_view what);
int jsonInt(const Json& value, std::string_view what);
double jsonReal(const Json& value, std::string_view what);   // finite only
std::string jsonText(const Json& value, std::string_view what);
bool jsonBool(const Json& value, std::string_view what);
const Json& jsonObject(const Json& value, std::string_view what);
const Json& jsonArray(const Json& value, std::string_view what);

template <class E>
E jsonIndex(const Json& value, std::string_view what)
{
    const auto index = jsonInt64(value, what);
    const auto e = enumFromIndex<E>(index);
    if (!e)
        throw JsonReadError(notIndexCause(what, index, EnumTraits<E>::typeName));
    return *e;
}

// Whether an object holds the key (a null value counts as present).
bool hasKey(const Json& object, std::string_view key);
// Whether an object holds the key with a value other than null.
bool hasValue(const Json& object, std::string_view key);
// The value of a key that must be present; raises JsonReadError when it is missing.
const Json& requireKey(const Json& object, std::string_view key);

// Required keys of an object (missing, null or another type raise JsonReadError).
inline std::int64_t readInt64(const Json& o, std::string_view key) { return jsonInt64(requireKey(o, key), key); }
inline int readInt(const Json& o, std::string_view key) { return jsonInt(requireKey(o, key), key); }
inline double readReal(const Json& o, std::string_view key) { return jsonReal(requireKey(o, key), key); }
inline std::string readText(const Json& o, std::string_view key) { return jsonText(requireKey(o, key), key); }
inline bool readBool(const Json& o, std::string_view key) { return jsonBool(requireKey(o, key), key); }
template <class E>
E readIndex(const Json& o, std::string_view key)
{
    return jsonIndex<E>(requireKey(o, key), key);
}

// Required keys held to a stated range, both ends included: a size read from a file is checked here before it
// sizes memory or a loop. A value outside raises JsonReadError naming the bound it passes.
int readIntInRange(const Json& o, std::string_view key, int minimum, int maximum);
double readRealInRange(const Json& o, std::string_view key, double minimum, double maximum);
// Above 0 (it divides or sizes something) and at most maximum.
double readPositiveReal(const Json& o, std::string_view key,
                        double maximum = std::numeric_limits<double>::max());

// One key of a file read key by key: a value that does not read is noted in the log (after `where`, when given)
// and the step is passed over, so that its field keeps what it held and the keys after it are still read.
// Whether the step read.
template <class Step>
bool readOrKeep(ReadLog& log, std::string_view where, Step&& step)
{
    try {
        step();
        return true;
    } catch (const JsonReadError& e) {
        log.skip(where.empty() ? e.cause() : readCauseIn(where, e.cause()));
        return false;
    }
}

// The same after a context said in each language.
template <class Step>
bool readOrKeep(ReadLog& log, const ReadCause& where, Step&& step)
{
    try {
        step();
        return true;
    } catch (const JsonReadError& e) {
        log.skip(readCauseIn(where, e.cause()));
        return false;
    }
}

// A size of a file read key by key: a value past the maximum is noted in the log and the maximum stands for it,
// so that a hand-edited size still works within what the program can hold. One not above 0 (or below minimum)
// raises JsonReadError as any bad value.
double readBoundedReal(const Json& o, std::string_view key, double maximum, ReadLog& log);
int readBoundedInt(const Json& o, std::string_view key, int minimum, int maximum, ReadLog& log);

// A JSON integer holding an enumeration's index.
template <class E>
Json indexJson(E value)
{
    return Json(enumIndex(value));
}

} // namespace sonvarex
