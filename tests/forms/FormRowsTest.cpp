/*
 * Exercises the rows a form is built of: text value, label with value, switch and multi-check.
 * Clicks, keys and activate() calls go in, and callbacks record what comes out in local vectors
 * and counters. Where a tap opens a dialog, the reaction is registered beforehand, because the tap
 * returns only after the dialog has closed. Two tests lay a row out at a measured width and
 * compare its labels with the font metrics.
 */
#include "forms/FormRows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

#include "forms/FormsFixtures.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::clickButton;
using sonvarex::testing::dialogsOpenedDuring;
using sonvarex::testing::dismissNextModal;
using sonvarex::testing::findByText;
using sonvarex::testing::onNextModal;

TEST(FormRowsTextValueRow, HandsOnWhatTheNumberInputMakesOfTheTypedText)
{
    // The fields are the integer flag, the decimal flag, the minimum and the maximum. With both
    // flags false the text passes through as typed and the bounds play no part.
    const NumberInputSpec integer{true, false, 1.0, 100.0};
    const NumberInputSpec decimal{false, true, 0.0001, 40000.0};
    const NumberInputSpec text{false, false, 1.0, 100.0};
    struct Case {
        const char* name;
        NumberInputSpec spec;
        const char* typed;
        std::optional<NumberInputValue> expected;
    };
    // A number out of range is clamped and still reported: 250 becomes 100, and 5e4, which is
    // 50000, becomes 40000. A text that does not read in the row's mode is dropped without a call.
    const Case cases[] = {
        {"integer above max", integer, "250", NumberInputValue(std::int64_t{100})},
        {"integer below min", integer, "0", NumberInputValue(std::int64_t{1})},
        {"integer with fraction", integer, "12.5", std::nullopt},
        {"integer letters", integer, "abc", std::nullopt},
        {"decimal below min", decimal, "0", NumberInputValue(0.0001)},
        {"decimal exponent above max", decimal, "5e4", NumberInputValue(40000.0)},
        {"decimal infinity", decimal, "inf", std::nullopt},
        {"text as typed", text, "0 Hz", NumberInputValue(std::string("0 Hz"))},
    };
    for (const auto& c : cases) {
        std::vector<NumberInputValue> received;
        QString title;
        TextValueRow row(AppLocalizations::english(), "Sensitivity", "10.0",
                         [&](const NumberInputValue& value) { received.push_back(value); }, c.spec);
        onNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            auto* field = dialog->findChild<QLineEdit*>();
            EXPECT_EQ(field->text(), "10.0") << c.name;
            // The field opens with the current value, so without this the typed keys could be
            // added to "10.0".
            field->clear();
            QTest::keyClicks(field, c.typed);
            clickButton(dialog, "OK");
        });
        QTest::mouseClick(&row, Qt::LeftButton);
        EXPECT_EQ(title, "Sensitivity") << c.name;
        // An empty vector stands for no call at all: input that was dropped must not reach the
        // callback even though OK was clicked.
        const auto expected = c.expected ? std::vector<NumberInputValue>{*c.expected} : std::vector<NumberInputValue>{};
        EXPECT_EQ(received, expected) << c.name;
    }
}

TEST(FormRowsTextValueRow, DismissedDialogCallsNothing)
{
    int calls = 0;
    TextValueRow row(AppLocalizations::english(), "Name", "x", [&](const NumberInputValue&) { ++calls; });
    dismissNextModal();
    row.activate();
    EXPECT_EQ(calls, 0);
}

TEST(FormRows, RowsWithoutAnActionAreDisabledAndIgnoreTaps)
{
    // The first row leaves its action out and the other two are given {}; both count as having no
    // action.
    LabelValueRow labelRow("Serial", "123");
    TextValueRow textRow(AppLocalizations::english(), "Name", "x", {});
    SwitchRow switchRow("Wake lock", false, {});
    for (TappableRow* row : std::initializer_list<TappableRow*>{&labelRow, &textRow, &switchRow}) {
        EXPECT_FALSE(row->isEnabled());
        // Qt already keeps mouse and key input from a disabled widget, so the direct activate()
        // call checks that the row refuses by itself too.
        const int dialogs = dialogsOpenedDuring([row] {
            QTest::mouseClick(row, Qt::LeftButton);
            QTest::keyClick(row, Qt::Key_Return);
            row->activate();
        });
        EXPECT_EQ(dialogs, 0);
    }
    // A tap that got through here would flip the switch and open no dialog, so the dialog count
    // above could not show it.
    EXPECT_FALSE(switchRow.checkBox()->isChecked());
}

TEST(FormRowsLabelValueRow, TapAndKeysCallTheAction)
{
    int taps = 0;
    LabelValueRow row("Serial", "123", [&] { ++taps; });
    EXPECT_NE(findByText(&row, "Serial"), nullptr);
    EXPECT_NE(findByText(&row, "123"), nullptr);
    QTest::mouseClick(&row, Qt::LeftButton);
    QTest::mouseClick(&row, Qt::RightButton);
    QTest::keyClick(&row, Qt::Key_Return);
    QTest::keyClick(&row, Qt::Key_Space);
    QTest::keyClick(&row, Qt::Key_A);
    // Three of the five inputs count: the left click, Return and Space. The right click and the A
    // key must do nothing.
    EXPECT_EQ(taps, 3);
}

TEST(FormRowsLabelValueRow, AnActionsExceptionBecomesThePagesMessage)
{
    sonvarex::testing::RecordingPage page;
    auto* row = new LabelValueRow("Export", "", [] { throw std::runtime_error("Disk full"); }, {}, &page);
    QTest::mouseClick(row, Qt::LeftButton);
    // An exception must not travel out of a Qt event handler, so the click returns normally and
    // the text of what() arrives on the page instead.
    EXPECT_EQ(page.shown, std::vector<std::string>{"Disk full"});
}

TEST(FormRowsSwitchRow, TapsOnTheRowAndOnTheSwitchFlipItAndReportTheNewState)
{
    std::vector<bool> changes;
    SwitchRow row("Show Channels Separately", false, [&](bool state) { changes.push_back(state); });
    QWidget* label = findByText(&row, "Show Channels Separately");
    ASSERT_NE(label, nullptr);
    // The click lands on the label inside the row and still has to count as a tap on the row.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(row.checkBox()->isChecked());
    row.checkBox()->click();
    QTest::keyClick(&row, Qt::Key_Space);
    // From false, the three inputs must give true, false, true. If one of them flipped the switch
    // twice or reported twice, this list would differ.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(row.checkBox()->isChecked());
}

// A wrapping label left to its own size hint breaks at about half the row, leaving the rest empty.
TEST(FormRowsSwitchRow, LabelTakesTheWidthUpToTheSwitch)
{
    const QString text = "Prevent the screen from turning off while analyzing.";
    SwitchRow row(text, true, [](bool) {});
    auto* label = qobject_cast<QLabel*>(findByText(&row, text));
    ASSERT_NE(label, nullptr);
    const QFontMetrics metrics(label->font());
    // Room for the whole text on one line beside the switch, and some to spare.
    const int width = metrics.horizontalAdvance(text) + row.checkBox()->sizeHint().width() + 120;
    row.resize(width, row.heightForWidth(width));
    row.show();
    // Showing and layout are carried out by events, so the sizes below are settled only after
    // these have been processed.
    QApplication::processEvents();
    // Two lines of text need about twice the font height, so less than one and a half means that
    // the label stayed on one line.
    EXPECT_LT(label->height(), metrics.height() * 3 / 2) << "wrapped at " << label->width() << " of " << width;
    EXPECT_LT(label->geometry().right(), row.checkBox()->geometry().left());
    // With the check above this leaves a gap of 1 to 23 pixels between the label's right edge and
    // the switch.
    EXPECT_GT(label->geometry().right(), row.checkBox()->geometry().left() - 24) << "a gap before the switch";
}

TEST(FormRowsLabelValueRow, HintTakesTheRestOfTheLabelsLine)
{
    const QString hint = "Doesn't support resample and integral.";
    LabelValueRow row("Sample Frequency (Hz)", "44100", [] {}, hint);
    auto* hintView = qobject_cast<QLabel*>(findByText(&row, hint));
    ASSERT_NE(hintView, nullptr);
    const QFontMetrics metrics(hintView->font());
    // Label and hint fit side by side here with 160 pixels to spare, so a hint that still wraps
    // was not given the rest of the line.
    const int width = metrics.horizontalAdvance("Sample Frequency (Hz)" + hint) + 160;
    row.resize(width, row.heightForWidth(width));
    row.show();
    QApplication::processEvents();
    EXPECT_LT(hintView->height(), metrics.height() * 3 / 2) << "wrapped at " << hintView->width() << " of " << width;
}

TEST(FormRowsMultiCheckRow, ShowsTheStatesAndReportsEachChange)
{
    std::vector<std::pair<int, bool>> changes;
    MultiCheckRow row("Channels", {"Ch1", "Ch2", "Ch3"}, {true, false, true},
                      [&](int position, bool state) { changes.emplace_back(position, state); });
    ASSERT_NE(row.checkBox(2), nullptr);
    // Position 3 is one past the last box, and it answers null instead of reaching outside the
    // row.
    EXPECT_EQ(row.checkBox(3), nullptr);
    EXPECT_EQ(row.checkBox(0)->text(), "Ch1");
    EXPECT_TRUE(row.checkBox(0)->isChecked());
    EXPECT_FALSE(row.checkBox(1)->isChecked());
    EXPECT_TRUE(row.checkBox(2)->isChecked());

    row.checkBox(1)->click();
    row.checkBox(2)->click();
    // Each click reports only its own box, by position from 0 and new state. The list also shows
    // that setting the initial states reported nothing, as it would then hold more than these two
    // entries.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}}));
}

} // namespace
} // namespace sonvarex::ui
