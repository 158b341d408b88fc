/*
 * Writes numbers as text that does not change with the process locale. writeRealText takes the
 * shortest digits from std::to_chars and lays them out itself, and realText wraps it in a string.
 * The printf-style functions all end in vcformat, which holds the thread in the "C" locale while
 * it formats. levelText and numberText choose a precision or a form and then use one of these two
 * routes.
 */
#include "model/NumberText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace sonvarex {

namespace {

// Created once on first use and never freed, since threads may be using it at any time.
locale_t cNumericLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches this thread to the "C" locale for the lifetime of the object.
class CLocaleScope {
public:
    // uselocale affects the calling thread alone and returns the locale it replaces, which the
    // destructor puts back, also when an exception leaves the scope.
    CLocaleScope() : previous(uselocale(cNumericLocale())) {}
    ~CLocaleScope() { uselocale(previous); }
    // A copy would restore the previous locale a second time, possibly in the middle of another
    // scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous;
};

} // namespace

// No terminator is written. The longest result has 25 characters: sign, "0.", five zeros and 17
// digits, as for a negative value near 1e-6.
char* writeRealText(char* out, double x)
{
    const auto put = [&out](std::string_view text) {
        for (const char c : text)
            *out++ = c;
    };
    if (std::isnan(x)) {
        put("NaN");
        return out;
    }
    if (std::isinf(x)) {
        put(x > 0 ? "Infinity" : "-Infinity");
        return out;
    }
    if (x == 0) {
        put(std::signbit(x) ? "-0.0" : "0.0");
        return out;
    }

    // The shortest round-trip digits and their decimal exponent, laid out by our own rules below.
    char scientific[32];
    // 1234.5 comes out as "1.2345e+03", which the loops below split into the digits 12345 and the
    // exponent 3.
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, x, std::chars_format::scientific);
    const char* p = scientific;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    char digits[24];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    ++p;
    const bool negativeExponent = *p == '-';
    ++p;
    int exponent = 0;
    // to_chars writes no terminator, so result.ptr is the only end mark for the exponent.
    for (; p < result.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;

    const auto copyDigits = [&out, &digits](int from, int to) {
        for (int i = from; i < to; ++i)
            *out++ = digits[i];
    };
    if (exponent < -6 || exponent >= 21) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            copyDigits(1, count);
        }
        *out++ = 'e';
        *out++ = exponent >= 0 ? '+' : '-';
        out = std::to_chars(out, out + 4, exponent >= 0 ? exponent : -exponent).ptr;
    } else if (exponent >= 0) {
        // With digits 12345 and exponent 3, four digits go before the point: "1234.5". With 15 and
        // exponent 2, a zero fills the third place and ".0" follows: "150.0".
        const int integerDigits = exponent + 1;
        if (count <= integerDigits) {
            copyDigits(0, count);
            for (int i = count; i < integerDigits; ++i)
                *out++ = '0';
            put(".0");
        } else {
            copyDigits(0, integerDigits);
            *out++ = '.';
            copyDigits(integerDigits, count);
        }
    } else {
        put("0.");
        // Digits 123 with exponent -3 need two zeros after the point: "0.00123".
        for (int i = 0; i < -exponent - 1; ++i)
            *out++ = '0';
        copyDigits(0, count);
    }
    return out;
}

std::string realText(double x)
{
    char buffer[realTextCapacity];
    return std::string(buffer, writeRealText(buffer, x));
}

std::string numberText(double x)
{
    const double t = std::trunc(x);
    // 3.00000001 gives "3", but 2.99999999 truncates to 2 and stays "2.99999999". A t of -0.0 is
    // replaced so that no "-0" appears. For an infinity the difference is NaN, the test fails and
    // realText writes it.
    if (std::fabs(x - t) < 1e-7)
        return cformat("%.0f", t == 0 ? 0.0 : t);
    return realText(x);
}

std::string levelText(double level, int digits)
{
    if (!std::isfinite(level))
        return cformat("%g", level);
    const int d = std::clamp(digits, 1, 17);
    // The decimal exponent of the level as rounded to d digits: 99.996 at four digits is 100.0.
    const std::string rounded = cformat("%.*e", d - 1, level);
    const int exponent = std::atoi(rounded.c_str() + rounded.find('e') + 1);
    // Decimals are what remains of d after the integer digits: 99.996 at four digits has exponent
    // 2, so one decimal, "100.0", trimmed to "100". For 12345.6 the count would be -1 and is held
    // at 0, giving "12346".
    std::string text = cformat("%.*f", std::clamp(d - 1 - exponent, 0, 17), level);
    // Without a point the zeros belong to the integer: trimming "120" would leave "12".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A tiny negative level such as -1e-20 rounds to zeros and trims to "-0".
    return text == "-0" ? "0" : text;
}

std::string vcformat(const char* format, va_list args)
{
    CLocaleScope scope;
    va_list copy;
    // The first vsnprintf only measures and uses up the list it is given, so it works on a copy
    // and args stays fresh for the second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0)
        throw std::invalid_argument("bad format");
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(needed));
}

std::string cformat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    try {
        text = vcformat(format, args);
    } catch (...) {
        // va_end has to run in this function on each way out, so the exception is caught only to
        // do that and passed on.
        va_end(args);
        throw;
    }
    va_end(args);
    return text;
}

namespace {

// Accepts flags, a digit width, a digit precision and one floating letter. "*" and length
// modifiers such as "L" fail the letter test, as they would change which arguments printf reads.
// "%.2f %%" counts as one conversion; "%f %f" counts two and is refused.
bool holdsOneRealConversion(std::string_view format)
{
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                ++i;
        }
        if (i >= format.size() || std::string_view("eEfFgGaA").find(format[i]) == std::string_view::npos)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

std::string formatReal(std::string_view format, double x)
{
    if (!holdsOneRealConversion(format))
        throw std::invalid_argument("not a real number format: " + std::string(format));
    // A string_view need not end in a null character, which printf relies on.
    const std::string owned(format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return cformat(owned.c_str(), x);
#pragma GCC diagnostic pop
}

} // namespace sonvarex
