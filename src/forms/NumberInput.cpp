#include "forms/NumberInput.h"
#include "model/TextUtilities.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "model/NumberText.h"

namespace sonvarex::ui {

namespace {

// from_chars reads no leading '+'; a sign of its own after it ("+-3") stays refused.
std::string_view withoutPlus(std::string_view text)
{
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        return text.substr(1);
    return text;
}

template <class T, class... Format>
std::optional<T> readWhole(std::string_view text, Format... format)
{
    text = withoutPlus(trimmedText(text));
    if (text.empty())
        return std::nullopt;
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, format...);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A bound's whole part as an integer; bounds beyond the integer range saturate.
std::int64_t wholePart(double bound)
{
    const double whole = std::trunc(bound);
    if (whole >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (whole < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(whole);
}

std::string wholeText(double bound)
{
    // Adding 0.0 turns -0.0 into 0.0, so a cut-off "-0.5" reads "0".
    const double whole = std::trunc(bound) + 0.0;
    char buffer[400];
    const auto [ptr, error] = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed);
    if (error != std::errc())
        return realText(whole);
    return std::string(buffer, ptr);
}

} // namespace

std::optional<std::int64_t> parseIntegerText(std::string_view text)
{
    return readWhole<std::int64_t>(text);
}

std::optional<double> parseDecimalText(std::string_view text)
{
    auto value = readWhole<double>(text, std::chars_format::general);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<NumberInputValue> applyNumberInput(const std::optional<std::string>& text, const NumberInputSpec& spec)
{
    if (!text)
        return std::nullopt;
    if (spec.isInteger) {
        auto number = parseIntegerText(*text);
        if (!number)
            return std::nullopt;
        if (spec.min && static_cast<double>(*number) < *spec.min)
            number = wholePart(*spec.min);
        if (spec.max && static_cast<double>(*number) > *spec.max)
            number = wholePart(*spec.max);
        return NumberInputValue(*number);
    }
    if (spec.isDecimal) {
        auto number = parseDecimalText(*text);
        if (!number)
            return std::nullopt;
        if (spec.min && *number < *spec.min)
            number = *spec.min;
        if (spec.max && *number > *spec.max)
            number = *spec.max;
        return NumberInputValue(*number);
    }
    return NumberInputValue(*text);
}

std::string rangeLabel(const NumberInputSpec& spec)
{
    if (!spec.min || (!spec.isInteger && !spec.isDecimal))
        return {};
    const auto text = [&spec](double bound) { return spec.isInteger ? wholeText(bound) : realText(bound); };
    return "(" + text(*spec.min) + " ~ " + (spec.max ? text(*spec.max) : std::string()) + ")";
}

} // namespace sonvarex::ui
