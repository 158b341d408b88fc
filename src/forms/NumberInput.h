#pragma once
// The number input shared by the form rows and the Options page: reading a typed text as a whole or a
// decimal number, bringing it into range, and the range label of the input dialog. No widgets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sonvarex::ui {

struct NumberInputSpec {
    bool isInteger = false;
    bool isDecimal = false; // ignored when isInteger is set
    std::optional<double> min;
    std::optional<double> max;
};

using NumberInputValue = std::variant<std::int64_t, double, std::string>;

// A whole decimal number with an optional sign, blanks around allowed ("12", " -3 "); none for "12.5", "abc", "".
std::optional<std::int64_t> parseIntegerText(std::string_view text);
// A finite decimal number, plain or in exponent notation, blanks around allowed; none otherwise (also inf, nan).
std::optional<double> parseDecimalText(std::string_view text);

// What the caller receives from a dialog's answer: nothing for a dismissed dialog (no text) or a text that
// does not read as the wanted kind of number; an integer or decimal number clamped to min, then max
// (integer bounds with their fractional part cut off); with neither mode the text as typed.
std::optional<NumberInputValue> applyNumberInput(const std::optional<std::string>& text, const NumberInputSpec& spec);

// "(min ~ max)" of the dialog's field: "" without a min or without a mode; an absent max leaves nothing after
// " ~ "; whole numbers in integer mode, the real text (0.0001, 40000.0, 1e-8) in decimal mode.
std::string rangeLabel(const NumberInputSpec& spec);

} // namespace sonvarex::ui
