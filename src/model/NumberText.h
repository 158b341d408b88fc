#pragma once
// Number texts that never depend on the system locale: the shortest round-trip real text,
// the sensitivity number text, and printf-style formatting under the "C" numeric rules.

#include <cstdarg>
#include <string>
#include <string_view>

namespace sonvarex {

// Shortest text that reads back as x; whole numbers keep ".0"; exponent form below 1e-6 and from 1e21
// ("1e-7", "1.5e-7", "1e+21"); "NaN", "Infinity", "-Infinity" for the non-finite values.
std::string realText(double x);
// realText into out, which must hold realTextCapacity characters; returns the end of the text. Allocates
// nothing: for writers of many numbers.
constexpr int realTextCapacity = 32;
char* writeRealText(char* out, double x);

// A finite x within 1e-7 of its truncation is written as that integer, else as realText.
std::string numberText(double x);

// A level in dB at digits significant digits (held to 1 .. 17) as a plain decimal, trailing zeros dropped:
// "-0.4351", "94", "120.5", "12346" at four digits. Never an SI prefix or an exponent, which would misread as
// another level ("435.1m dB"); a level below the 17th decimal is 0. The "%g" text for the non-finite.
std::string levelText(double level, int digits);

// printf with the "C" locale's decimal point whatever the process locale is.
std::string cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vcformat(const char* format, va_list args);

// Formats one real with a run-time format that holds exactly one floating conversion
// ("%.4G", "%g"); any other format is refused with std::invalid_argument, so a format
// built from stored settings can never read arguments that are not there.
std::string formatReal(std::string_view format, double x);

} // namespace sonvarex
