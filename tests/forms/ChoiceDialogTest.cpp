/*
 * Drives showChoiceDialog through its modal dialog and checks the position it answers, the order
 * of its rows and their marks. The call returns only when the dialog has closed, so each test
 * first registers what to do with the dialog and then makes the call. Rows are found as push
 * buttons by their text.
 */
#include "forms/ChoiceDialog.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::clickButton;
using sonvarex::testing::dismissNextModal;
using sonvarex::testing::onNextModal;

const QStringList choices{"Alpha", "Beta", "Gamma"};
const QStringList extras{"Add Transducer", "Don't use transducer"};

TEST(ChoiceDialog, AnswersThePositionOfTheTappedRowWithExtraRowsAfterTheChoices)
{
    struct Case {
        const char* tapped;
        int expected;
    };
    // Extras count on from the three choices: the first extra answers 3 + 0 = 3, the second 3 + 1
    // = 4.
    const Case cases[] = {{"Alpha", 0}, {"Gamma", 2}, {"Add Transducer", 3}, {"Don't use transducer", 4}};
    for (const auto& c : cases) {
        onNextModal([&](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, c.tapped)); });
        EXPECT_EQ(showChoiceDialog(nullptr, "Transducer", choices, {false, true, false}, extras), c.expected)
            << c.tapped;
    }
}

TEST(ChoiceDialog, DismissedAnswersNone)
{
    dismissNextModal();
    EXPECT_EQ(showChoiceDialog(nullptr, "Transducer", choices, {true}, extras), std::nullopt);
}

TEST(ChoiceDialog, ShowsTheTitleAndOneRowPerChoiceAndExtraInOrder)
{
    QStringList rows;
    QString title;
    onNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // findChildren follows the order of the child objects, not their place on screen.
        for (auto* button : dialog->findChildren<QPushButton*>())
            rows << button->text();
        clickButton(dialog, "Beta");
    });
    showChoiceDialog(nullptr, "Unit", choices, {}, extras);
    EXPECT_EQ(title, "Unit");
    EXPECT_EQ(rows, choices + extras);
}

TEST(ChoiceDialog, ChoicesCarryMarksOnlyWhenSomethingIsMarked)
{
    struct Case {
        const char* name;
        std::vector<bool> marked;
        bool withMarks;
    };
    // All false and empty are different inputs: {false, false, false} still gives each choice an
    // icon, {} gives none.
    const Case cases[] = {{"a current value", {false, true, false}, true},
                          {"none of them current", {false, false, false}, true},
                          {"nothing to mark (a plain choice)", {}, false}};
    for (const auto& c : cases) {
        std::vector<bool> hasIcon;
        onNextModal([&](QWidget* dialog) {
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (choices.contains(button->text()))
                    hasIcon.push_back(!button->icon().isNull());
            clickButton(dialog, "Alpha");
        });
        showChoiceDialog(nullptr, "Sensor", choices, c.marked);
        // The comparison covers the length too, so a missing or doubled choice row fails as well
        // as a wrong icon.
        EXPECT_EQ(hasIcon, std::vector<bool>(3, c.withMarks)) << c.name;
    }
}

} // namespace
} // namespace sonvarex::ui
