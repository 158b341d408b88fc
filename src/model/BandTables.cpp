/*
 * Holds the octave and third-octave band labels as constant text and turns a label into a
 * frequency. parseBandFrequency trims the label, takes a scale from its last character and leaves
 * the digits to decimalNumber, which accepts a text only when the whole of it is one number.
 */
#include "model/BandTables.h"
#include "model/TextUtilities.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

namespace sonvarex {

namespace {

// A whole decimal number under the "C" rules, whatever the process locale is.
double decimalNumber(std::string_view text, std::string_view label)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "2x" parses as 2 and only the stop
    // test refuses it; "inf" parses too and needs the finite test. The message quotes the full
    // label, suffix included.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        throw std::invalid_argument("Invalid band label: \"" + std::string(label) + "\"");
    return value;
}

} // namespace

const std::vector<std::string>& cpbBandLabels(CPBMode mode)
{
    static const std::vector<std::string> octave{"1",   "2",   "4",   "8",  "16", "31.5", "63", "125",
                                                 "250", "500", "1k",  "2k", "4k", "8k",   "16k"};
    static const std::vector<std::string> thirdOctave{
        "62.5m", "75m",   "100m", "125m", "150m", "200m", "250m", "300m", "400m", "500m", "630m", "800m",
        "1",     "1.25",  "1.6",  "2",    "2.5",  "3.15", "4",    "5",    "6.3",  "8",    "10",   "12.5",
        "16",    "20",    "25",   "31.5", "40",   "50",   "63",   "80",   "100",  "125",  "160",  "200",
        "250",   "315",   "400",  "500",  "630",  "800",  "1k",   "1.25k", "1.6k", "2k",  "2.5k", "3.15k",
        "4k",    "5k",    "6.3k", "8k",   "10k",  "12.5k", "16k", "20k"};
    return mode == CPBMode::cpb11 ? octave : thirdOctave;
}

double parseBandFrequency(std::string_view label)
{
    const std::string_view text = trimmedText(label);
    if (text.empty())
        return decimalNumber(text, label);
    double scale = 1.0;
    // Case matters for m: "63m" is 0.063 and "63M" is 63000000, while K and k both mean a
    // thousand.
    switch (text.back()) {
    case 'G': scale = 1e9; break;
    case 'M': scale = 1e6; break;
    case 'K':
    case 'k': scale = 1e3; break;
    case 'm': scale = 1e-3; break;
    case 'u': scale = 1e-6; break;
    case 'n': scale = 1e-9; break;
    default: return decimalNumber(text, label);
    }
    return decimalNumber(text.substr(0, text.size() - 1), label) * scale;
}

} // namespace sonvarex
