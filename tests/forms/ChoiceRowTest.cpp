/*
 * Checks how presentChoices turns a value and its choices into texts and marks, and how a row made
 * by makeChoiceRow hands on what is chosen. The first part is a plain table that needs no dialog.
 * The second taps a real row, answers the dialog it opens and records what the callback receives.
 */
#include "forms/ChoiceRow.h"

#include <QTest>
#include <gtest/gtest.h>

#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::clickButton;
using sonvarex::testing::dismissNextModal;
using sonvarex::testing::onNextModal;

QString numberOf(int value)
{
    return QString::number(value);
}

TEST(ChoiceRow, PresentsTheValueByItsDisplayNameOrItsOwnText)
{
    // 16 stands at positions 1 and 3 under different names, which shows that the first one
    // supplies the value text.
    const std::vector<int> choices{8, 16, 24, 16};
    const QStringList names{"8 bits", "16 bits", "24 bits", "16 again"};
    struct Case {
        const char* name;
        std::optional<int> value;
        QStringList displayNames;
        QString valueText;
        QStringList rowTexts;
        std::vector<bool> marked;
    };
    // A value without a name falls back to numberOf, so 32 shows as "32" with no row marked.
    // Without display names numberOf writes the row texts as well. The marks keep one entry per
    // choice even when no value is set.
    const Case cases[] = {
        {"no value", std::nullopt, names, "--", names, {false, false, false, false}},
        {"named value", 24, names, "24 bits", names, {false, false, true, false}},
        {"first equal choice names it, every equal one is marked", 16, names, "16 bits", names,
         {false, true, false, true}},
        {"value not among the choices", 32, names, "32", names, {false, false, false, false}},
        {"without display names", 16, {}, "16", {"8", "16", "24", "16"}, {false, true, false, true}},
        {"without display names or value", std::nullopt, {}, "--", {"8", "16", "24", "16"},
         {false, false, false, false}},
    };
    for (const auto& c : cases) {
        const auto presentation = presentChoices(c.value, choices, c.displayNames, numberOf);
        EXPECT_EQ(presentation.valueText, c.valueText) << c.name;
        EXPECT_EQ(presentation.rowTexts, c.rowTexts) << c.name;
        EXPECT_EQ(presentation.marked, c.marked) << c.name;
    }
}

class ChoiceRowTap : public ::testing::Test {
protected:
    // Must stay declared before row: the row's callback pushes into this vector, so the vector has
    // to be built first and destroyed last.
    std::vector<int> selected;
    std::unique_ptr<ChoiceRow> row{makeChoiceRow<int>("Sample Width", 16, {8, 16, 24}, {"8 bits", "16 bits", "24 bits"},
                                                      numberOf, [this](const int& value) { selected.push_back(value); })};
};

TEST_F(ChoiceRowTap, HandsOnTheChosenChoiceAlsoWhenItIsTheCurrentOne)
{
    QString title;
    onNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        clickButton(dialog, "24 bits");
    });
    QTest::mouseClick(row.get(), Qt::LeftButton);
    // The row still holds 16 here, because the first choice was only reported, so this picks the
    // current value again.
    onNextModal([](QWidget* dialog) { clickButton(dialog, "16 bits"); });
    QTest::keyClick(row.get(), Qt::Key_Space);
    EXPECT_EQ(title, "Sample Width");
    EXPECT_EQ(selected, (std::vector<int>{24, 16}));
    EXPECT_EQ(row->valueText(), "16 bits"); // the row itself changes nothing
}

TEST_F(ChoiceRowTap, DismissedDialogCallsNothing)
{
    dismissNextModal();
    row->activate();
    EXPECT_TRUE(selected.empty());
}

} // namespace
} // namespace sonvarex::ui
