#include "ui/AppLocalizationsDelegate.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace sonvarex::ui {
namespace {

TEST(AppLocalizationsDelegate, ResolvesTheSystemLocaleByItsLanguageAlone)
{
    struct Case {
        const char* locale;
        const char* title;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", "Sonvarex"}, Case{"en_GB", "Sonvarex"}, Case{"zh_TW.UTF-8", "Quorvix"},
                          Case{"zh-Hans-CN", "Quorvix"}, Case{"ZH_cn", "Quorvix"}, Case{"", "Sonvarex"},
                          Case{"C", "Sonvarex"}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(appTitle(AppLocalizationsDelegate::resolve(c.locale)).toStdString(), c.title);
    }
}

TEST(AppLocalizationsDelegate, RefusesToLoadAnUnsupportedLocale)
{
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported("zh_HK"));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported("fr_FR"));
    try {
        AppLocalizationsDelegate::load("fr");
        FAIL() << "loaded fr";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("AppLocalizations.delegate failed to load unsupported locale \"fr\".", 0), 0u);
    }
}

} // namespace
} // namespace sonvarex::ui
