/*
 * Runs a table of texts through parseCalibrationText and compares each result with a number, or
 * with no value where the text must be refused.
 */
#include "engine/record/WavChunks.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sonvarex {
namespace {

TEST(CalibrationText, ReadsPlainAndExponentForms)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"1.000000", 1.0},     {"12.50000", 12.5},     {"1234.567", 1234.567}, {"4.194e+8", 4.194e8},
        {"1.5e-07 ", 1.5e-7},  {" 100", 100.0},        {"-2.50000", -2.5},     {"", std::nullopt},
        {"abc", std::nullopt}, {"1.0x", std::nullopt}, {"inf", std::nullopt},  {"nan", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Compared without tolerance: the parse must give the very double the literal does.
        EXPECT_EQ(parseCalibrationText(c.text), c.expected);
    }
}

} // namespace
} // namespace sonvarex
