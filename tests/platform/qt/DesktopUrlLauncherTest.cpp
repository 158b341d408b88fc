#include "qt/DesktopUrlLauncher.h"

#include <gtest/gtest.h>
#include <string>

namespace sonvarex::ui {
namespace {

TEST(DesktopUrlLauncher, OpensOnlyWebTelephoneAndMailLinks)
{
    struct Case {
        std::string link;
        bool openable;
    };
    const Case cases[] = {
        {"https://sonvarex.example.org", true},
        {"https://sonvarex.example.org/app-data/sonvarex/privacy_agreement.html", true},
        {"http://sonvarex.example.org/manual/sonvarex/", true},
        {"HTTPS://Sonvarex.Example.org", true},
        {"tel:+15550100", true},
        {"tel:+1 555 0100", true}, // blanks between digit groups, as numbers are written
        {"mailto:support@example.org", true},
        // Never a local file, a program or a guessed scheme.
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"sonvarex.example.org", false},
        {"javascript:alert(1)", false},
        {"ftp://sonvarex.example.org", false},
        {"smb://host/share", false},
        {"x-scheme-handler:run", false},
        // Nothing to open, or not a well-formed link.
        {"", false},
        {"https://", false},
        {"https:sonvarex.example.org", false},
        {"tel:", false},
        {"mailto:", false},
        {" https://sonvarex.example.org", false},
        {"https://exa mple.org", false},
        {"https://example.org/%zz", false},
        {"https://example.org\nfile:///etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpenableUrl(c.link), c.openable) << '"' << c.link << '"';
}

TEST(DesktopUrlLauncher, TelephoneLinkKeepsTheDigitsWithoutBlanks)
{
    EXPECT_EQ(openableUrl("tel:+1 555 0100").toString().toStdString(), "tel:+15550100");
}

TEST(DesktopUrlLauncher, RefusedLinkIsNotOpened)
{
    DesktopUrlLauncher launcher;
    EXPECT_FALSE(launcher.openUrl("file:///etc/passwd"));
    EXPECT_FALSE(launcher.openUrl("/usr/bin/xterm"));
}

} // namespace
} // namespace sonvarex::ui
