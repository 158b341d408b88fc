/*
 * Checks how a locale name selects Chinese or other localizations, and which environment variable
 * supplies that name. The first test passes names in directly. The second changes the process
 * environment, so it saves three variables first and puts them back at the end.
 */
#include "model/AppLocalizations.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace sonvarex {
namespace {

TEST(AppLocalizations, PickChineseForAnyChineseLocale)
{
    struct Case {
        const char* locale;
        bool chinese;
    };
    // "zha" starts with the same two letters as "zh" but is a different language code, so a bare
    // prefix match would fail here.
    const Case cases[] = {
        {"zh_CN.UTF-8", true}, {"zh_TW", true}, {"zh", true},     {"zh-Hans", true}, {"en_US.UTF-8", false},
        {"de_DE.UTF-8", false}, {"C", false},   {"", false},      {"zha", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isChinese(localizationsForLocale(c.locale)), c.chinese) << c.locale;
}

TEST(AppLocalizations, FollowLcAllThenLcMessagesThenLang)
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
        // Unset and empty are recorded separately, because saved holds "" for both and the restore
        // must unset one and rewrite the other.
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    // An empty LC_ALL counts as absent, so LC_MESSAGES decides ahead of LANG. EXPECT is used
    // because an ASSERT would return before the restore loop.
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

} // namespace
} // namespace sonvarex
