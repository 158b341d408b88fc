#include "forms/TappableRow.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "forms/ChoiceRow.h"
#include "forms/FormRows.h"
#include "forms/FormsFixtures.h"
#include "forms/ValueSelectors.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::dialogsOpenedDuring;

// Every kind of tappable row, with what counts as its reaction: its action, or the dialog it opens.
struct RowKind {
    const char* name;
    std::function<std::unique_ptr<TappableRow>(int& actions)> make;
};

const RowKind rowKinds[] = {
    {"LabelValueRow",
     [](int& actions) { return std::make_unique<LabelValueRow>("Serial", "123", [&actions] { ++actions; }); }},
    {"SwitchRow",
     [](int& actions) { return std::make_unique<SwitchRow>("Wake lock", false, [&actions](bool) { ++actions; }); }},
    {"ValuePickerTile",
     [](int& actions) {
         return std::make_unique<ValuePickerTile>("Block Size", "512", [&actions](const QString&) {
             ++actions;
             return std::optional<QString>();
         });
     }},
    {"TextValueRow",
     [](int& actions) {
         return std::make_unique<TextValueRow>(AppLocalizations::english(), "Name", "x",
                                               [&actions](const NumberInputValue&) { ++actions; });
     }},
    {"ChoiceRow",
     [](int& actions) {
         return std::unique_ptr<TappableRow>(makeChoiceRow<int>(
             "Bits", 16, {8, 16}, {}, [](int v) { return QString::number(v); }, [&actions](const int&) { ++actions; }));
     }},
};

// A left click, Return and Space are taps; a right click and other keys are not.
int reactionsToTapsAndNonTaps(TappableRow& row, int& actions)
{
    const int dialogs = dialogsOpenedDuring([&row] {
        QTest::mouseClick(&row, Qt::LeftButton);
        QTest::mouseClick(&row, Qt::RightButton);
        QTest::keyClick(&row, Qt::Key_Return);
        QTest::keyClick(&row, Qt::Key_Space);
        QTest::keyClick(&row, Qt::Key_A);
        row.activate();
    });
    return actions + dialogs;
}

TEST(TappableRow, EnabledRowsReactToTapsKeysAndActivate)
{
    for (const auto& kind : rowKinds) {
        int actions = 0;
        auto row = kind.make(actions);
        EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus) << kind.name;
        EXPECT_EQ(reactionsToTapsAndNonTaps(*row, actions), 4) << kind.name;
    }
}

TEST(TappableRow, DisabledRowsIgnoreTapsKeysAndActivate)
{
    for (const auto& kind : rowKinds) {
        int actions = 0;
        auto row = kind.make(actions);
        row->setEnabled(false);
        EXPECT_EQ(reactionsToTapsAndNonTaps(*row, actions), 0) << kind.name;
    }
}

TEST(TappableRow, ReleaseOutsideTheRowIsNoTap)
{
    int actions = 0;
    LabelValueRow row("Serial", "123", [&actions] { ++actions; });
    row.resize(200, 40);
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(10, 100));
    EXPECT_EQ(actions, 0);
}

} // namespace
} // namespace sonvarex::ui
