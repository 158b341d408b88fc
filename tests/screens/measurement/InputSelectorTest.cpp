// The input selector: the name cut at 20 characters, one tab per shown input numbered by its index, and the
// tab's position (not the input index) handed to the caller.
#include "screens/measurement/InputSelector.h"

#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

TEST(InputSelector, CutsTheNameAfterTwentyCharacters)
{
    EXPECT_EQ(inputSelectorName(QString(20, 'a')), QString(20, 'a'));
    EXPECT_EQ(inputSelectorName(QString(21, 'a')), QString(20, 'a') + "...");
    EXPECT_EQ(inputSelectorName(""), "");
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
