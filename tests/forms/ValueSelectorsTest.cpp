#include "forms/ValueSelectors.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

TEST(ValueSelectorsDropdown, TakesAChoiceOnlyWhenTheCheckAccepts)
{
    struct Case {
        bool accept;
        int expected;
    };
    for (const Case c : {Case{true, 2}, Case{false, 0}}) {
        std::vector<int> asked;
        ValueDropdown dropdown({"Linear", "Exp", "PeakHold"}, 0, [&](int position) {
            asked.push_back(position);
            return c.accept;
        });
        // As a user's choice arrives: the box shows it, then reports it.
        dropdown.setCurrentIndex(2);
        emit dropdown.activated(2);
        EXPECT_EQ(asked, std::vector<int>{2});
        EXPECT_EQ(dropdown.currentPosition(), c.expected);
        EXPECT_EQ(dropdown.currentIndex(), c.expected);
        EXPECT_EQ(dropdown.currentText(), QStringList({"Linear", "Exp", "PeakHold"})[c.expected]);
    }
}

TEST(ValueSelectorsDropdown, RefusedChoiceByKeyboardShowsThePreviousAgain)
{
    std::vector<int> asked;
    ValueDropdown dropdown({"A", "B", "C"}, 1, [&](int position) {
        asked.push_back(position);
        return false;
    });
    dropdown.show();
    dropdown.setFocus();
    QTest::keyClick(&dropdown, Qt::Key_Down);
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_EQ(dropdown.currentText(), "B");
    EXPECT_EQ(dropdown.currentPosition(), 1);
}

TEST(ValueSelectorsPickerTile, ShowsWhatThePickerAnswersAndKeepsTheValueWithoutAnAnswer)
{
    std::vector<QString> asked;
    std::optional<QString> answer = QString("1024");
    ValuePickerTile tile("Block Size", "512", [&](const QString& current) {
        asked.push_back(current);
        return answer;
    });
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(tile.value(), "1024");
    answer.reset();
    tile.activate();
    EXPECT_EQ(tile.value(), "1024");
    EXPECT_EQ(asked, (std::vector<QString>{"512", "1024"}));
}

} // namespace
} // namespace sonvarex::ui
