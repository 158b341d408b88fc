/*
 * Checks the text helpers by the exact strings they return: a local time as text, a message ended
 * as a sentence, and a name cleaned for use as a file name. The sentence and file name rules each
 * run through a table whose rows hold an input and the one output allowed. The length limit is
 * counted in bytes and has a test of its own, because UTF-8 characters of several bytes must not
 * be split.
 */
#include "model/TextUtilities.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sonvarex {
namespace {

TEST(TextUtilitiesFormatDateTime, PadsEveryField)
{
    LocalDateTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 5;
    t.hour = 7;
    t.minute = 8;
    t.second = 9;
    // The milliseconds are neither printed nor rounded: 9.999 seconds must still give "09".
    t.millisecond = 999;
    EXPECT_EQ(formatDateTime(t), "2024-03-05 07:08:09");
}

TEST(TextUtilitiesAsSentence, EndsATextWithAFullStopUnlessItEndsASentenceAlready)
{
    struct Case {
        std::string text;
        std::string fullStop;
        std::string expected;
    };
    // An ending mark in either script counts, so "录制已停止。" gains no second stop when "." is asked
    // for. A closing quote does not count. Trailing whitespace goes before the stop is added, and
    // an empty text stays empty.
    const Case cases[] = {
        {"File too large", ".", "File too large."}, // as the system's error texts come
        {"File too large", "。", "File too large。"},
        {"Disk full.", ".", "Disk full."},
        {"Disk full.", "。", "Disk full."},
        {"Really?", ".", "Really?"},
        {"Stop!", ".", "Stop!"},
        {"录制已停止", "。", "录制已停止。"},
        {"录制已停止。", "。", "录制已停止。"},
        {"录制已停止。", ".", "录制已停止。"},
        {"为什么？", "。", "为什么？"},
        {"停止！", "。", "停止！"},
        {"Saved as \"x\"", ".", "Saved as \"x\"."},
        {"No space left \n", ".", "No space left."},
        {"", ".", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asSentence(c.text, c.fullStop), c.expected) << c.text;
}

TEST(TextUtilitiesSanitizeFileName, CleansNamesAsTheFileSystemNeeds)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    // The device name check ignores case and looks at the trimmed part before the dot, so "
    // con.txt" becomes "record" while "com10" passes. Only trailing dots and spaces are cut:
    // "../../etc/passwd" loses its slashes but keeps its leading dots.
    const Case cases[] = {
        {"a<b>c?.wav", "abc.wav"},
        {"Run 1/2", "Run 12"},
        {"x\\y:z*w|v\"u", "xyzwvu"},
        {std::string("tab\tnew\nline\x1f", 13), "tabnewline"},
        {"ctl\xC2\x85" "c1", "ctlc1"},
        {"...", "record"},
        {"com1.txt", "record"},
        {"COM1", "record"},
        {"nul", "record"},
        {"Lpt9.log", "record"},
        {" con.txt", "record"},
        {"console", "console"},
        {"com10", "com10"},
        {"word. . ..", "word"},
        {"  spaced  ", "spaced"},
        {"", "record"},
        {"/", "record"},
        {"../../etc/passwd", "....etcpasswd"},
        {"Messung 振动", "Messung 振动"},
        {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeFileName(c.name), c.expected) << c.name;
}

TEST(TextUtilitiesSanitizeFileName, KeepsTheNameWithin255BytesOnACharacterBoundary)
{
    EXPECT_EQ(sanitizeFileName(std::string(255, 'a')), std::string(255, 'a'));
    EXPECT_EQ(sanitizeFileName(std::string(256, 'a')), std::string(255, 'a'));

    // 100 three-byte characters are 300 bytes: 85 of them fit.
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "振";
    const std::string cut = sanitizeFileName(wide);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut, wide.substr(0, 255));

    // The cut comes out of the stem: 251 letters and the 4 bytes of ".wav" make 255.
    const std::string longWithExtension = std::string(300, 'b') + ".wav";
    const std::string kept = sanitizeFileName(longWithExtension);
    EXPECT_EQ(kept.size(), 255u);
    EXPECT_EQ(kept.substr(kept.size() - 4), ".wav");

    EXPECT_EQ(sanitizeFileName(std::string(300, 'c'), 251), std::string(251, 'c'));
}

} // namespace
} // namespace sonvarex
