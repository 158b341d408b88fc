// The input selector: the name cut at 20 characters, one tab per shown input numbered by its index, and the
// tab's position (not the input index) handed to the caller.
#include "screens/measurement/InputSelector.h"

#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

TEST(InputSelector, CutsTheNameAfterTwentyCharactersNotUtf16Units)
{
    const QString wrench = QString::fromUtf8("\xF0\x9F\x94\xA7"); // U+1F527, two UTF-16 units
    const QString chinese = QString::fromUtf8("\xE4\xBC\xA0"); // U+4F20, one unit
    const auto times = [](const QString& text, int count) { return text.repeated(count); };
    struct Case {
        const char* name;
        QString given;
        QString shown;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII at the limit", QString(20, 'a'), QString(20, 'a')},
        {"ASCII one over", QString(21, 'a'), QString(20, 'a') + "..."},
        {"Chinese at the limit", times(chinese, 20), times(chinese, 20)},
        {"Chinese one over", times(chinese, 21), times(chinese, 20) + "..."},
        {"an emoji as the 20th character", QString(19, 'a') + wrench, QString(19, 'a') + wrench},
        {"an emoji as the 20th of 21", QString(19, 'a') + wrench + "b", QString(19, 'a') + wrench + "..."},
        {"an emoji as the 21st", QString(20, 'a') + wrench, QString(20, 'a') + "..."},
        {"emoji only, at the limit", times(wrench, 20), times(wrench, 20)},
        {"emoji only, over", times(wrench, 25), times(wrench, 20) + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortHeaderName(c.given), c.shown) << c.name;
}

TEST(InputSelector, NumbersTabsByInputAndReportsTheirPosition)
{
    std::vector<int> picked;
    InputSelector selector(AppLocalizations::english(), "VA3100-240517", 2, {0, 1, 3},
                           [&picked](int position) { picked.push_back(position); });
    EXPECT_EQ(selector.tabTexts(), (QStringList{"Input 1", "Input 2", "Input 4"}));
    EXPECT_EQ(selector.currentPosition(), 2) << "the initial position is selected, not reported";
    EXPECT_TRUE(picked.empty());
    selector.resize(400, 40);
    selector.show();
    QTabBar* tabs = selector.tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(picked, std::vector<int>{0});

    InputSelector single(AppLocalizations::chinese(), "x", 0, {1}, {});
    EXPECT_EQ(single.tabTexts(), QStringList{QString::fromUtf8("输入 2")});
    InputSelector none(AppLocalizations::english(), "x", 5, {}, {});
    EXPECT_TRUE(none.tabTexts().isEmpty());
}

} // namespace
} // namespace sonvarex::ui
