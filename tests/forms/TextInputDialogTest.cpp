#include "forms/TextInputDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::clickButton;
using sonvarex::testing::dismissNextModal;
using sonvarex::testing::findByText;
using sonvarex::testing::onNextModal;

TEST(TextInputDialog, OkWithoutTypingAnswersTheInitialTextInEitherLanguage)
{
    struct Case {
        const AppLocalizations& localizations;
        const char* ok;
    };
    const Case cases[] = {{AppLocalizations::english(), "OK"}, {AppLocalizations::chinese(), "确定"}};
    for (const auto& c : cases) {
        bool focused = false;
        onNextModal([&](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>();
            focused = field && dialog->focusWidget() == field; // the window may be inactive offscreen
            EXPECT_TRUE(clickButton(dialog, QString::fromUtf8(c.ok))) << c.ok;
        });
        EXPECT_EQ(showTextInputDialog(nullptr, c.localizations, "Name", "Accel 1"), QString("Accel 1")) << c.ok;
        EXPECT_TRUE(focused) << c.ok;
    }
}

TEST(TextInputDialog, AnswersTheTypedTextUncheckedAndNoneWhenDismissed)
{
    onNextModal([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        field->clear();
        QTest::keyClicks(field, "not a number");
        clickButton(dialog, "OK");
    });
    const NumberInputSpec integer{true, false, 1.0, 100.0};
    EXPECT_EQ(showTextInputDialog(nullptr, AppLocalizations::english(), "Count", "5", integer),
              QString("not a number"));

    dismissNextModal();
    EXPECT_EQ(showTextInputDialog(nullptr, AppLocalizations::english(), "Count", "5", integer), std::nullopt);
}

TEST(TextInputDialog, NumericModesShowTheRangeAndAskForANumericKeyboard)
{
    struct Case {
        const char* name;
        NumberInputSpec spec;
        const char* range; // "" : no range label at all
        bool numeric;
    };
    const Case cases[] = {
        {"decimal", {false, true, 0.0001, 40000.0}, "(0.0001 ~ 40000.0)", true},
        {"integer", {true, false, 1.0, 100.0}, "(1 ~ 100)", true},
        {"integer without min", {true, false, std::nullopt, 100.0}, "", true},
        {"text with min", {false, false, 1.0, 100.0}, "", false},
    };
    for (const auto& c : cases) {
        QStringList labels;
        Qt::InputMethodHints hints;
        onNextModal([&](QWidget* dialog) {
            for (auto* label : dialog->findChildren<QLabel*>())
                labels << label->text();
            hints = dialog->findChild<QLineEdit*>()->inputMethodHints();
            clickButton(dialog, "OK");
        });
        showTextInputDialog(nullptr, AppLocalizations::english(), "Title", "1", c.spec);
        labels.removeAll("Title");
        EXPECT_EQ(labels, c.range[0] ? QStringList{c.range} : QStringList{}) << c.name;
        EXPECT_EQ(hints.testFlag(Qt::ImhFormattedNumbersOnly), c.numeric) << c.name;
    }
}

} // namespace
} // namespace sonvarex::ui
