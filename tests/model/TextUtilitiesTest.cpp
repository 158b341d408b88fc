#include "model/TextUtilities.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/UiContext.h"
#include "support/RecordingMessages.h"

namespace sonvarex {
namespace {

TEST(FormatDateTime, PadsEveryField)
{
    LocalDateTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 5;
    t.hour = 7;
    t.minute = 8;
    t.second = 9;
    t.millisecond = 999;
    EXPECT_EQ(formatDateTime(t), "2024-03-05 07:08:09");
}

TEST(SanitizeFileName, CleansNamesAsTheFileSystemNeeds)
{
    struct Case {
        std::string name;
        std::string expected;
    };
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

TEST(SanitizeFileName, KeepsTheNameWithin255BytesOnACharacterBoundary)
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

    const std::string longWithExtension = std::string(300, 'b') + ".wav";
    const std::string kept = sanitizeFileName(longWithExtension);
    EXPECT_EQ(kept.size(), 255u);
    EXPECT_EQ(kept.substr(kept.size() - 4), ".wav");

    EXPECT_EQ(sanitizeFileName(std::string(300, 'c'), 251), std::string(251, 'c'));
}

TEST(Localizations, PickChineseForAnyChineseLocale)
{
    struct Case {
        const char* locale;
        bool chinese;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", true}, {"zh_TW", true}, {"zh", true},     {"zh-Hans", true}, {"en_US.UTF-8", false},
        {"de_DE.UTF-8", false}, {"C", false},   {"", false},      {"zha", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isChinese(localizationsForLocale(c.locale)), c.chinese) << c.locale;
}

TEST(Localizations, FollowLcAllThenLcMessagesThenLang)
{
    const auto restore = [](const char* name, const char* old) {
        if (old)
            setenv(name, old, 1);
        else
            unsetenv(name);
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_TRUE(isChinese(localizationsForLocale(systemLocaleName())));
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    EXPECT_FALSE(isChinese(localizationsForLocale(systemLocaleName())));
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "zh_TW.UTF-8", 1);
    EXPECT_TRUE(isChinese(localizationsForLocale(systemLocaleName())));
    for (int i = 0; i < 3; ++i)
        restore(names[i], had[i] ? saved[i].c_str() : nullptr);
}

TEST(ShowMessage, ShowsTheTextForThreeSecondsOnThePage)
{
    testing::RecordingMessages context(AppLocalizations::chinese());
    showMessage(context, localized(localizationsOf(context), "Sensor lost", "传感器已断开连接"));
    ASSERT_EQ(context.shown.size(), 1u);
    EXPECT_EQ(context.shown[0], "传感器已断开连接");
    EXPECT_EQ(context.lastDuration, std::chrono::seconds(3));
}

} // namespace
} // namespace sonvarex
