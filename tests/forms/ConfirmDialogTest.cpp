/*
 * Checks that showConfirmDialog tells three endings apart: true for OK, false for Cancel and an
 * empty optional when the dialog is rejected without a button.
 */
#include "forms/ConfirmDialog.h"

#include <QDialog>
#include <gtest/gtest.h>

#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::clickButton;
using sonvarex::testing::onNextModal;

TEST(ConfirmDialog, AnswersTheButtonOrNoneWhenDismissed)
{
    struct Case {
        const char* button; // nullptr: dismissed
        std::optional<bool> expected;
    };
    // Cancel is an answer too, so a caller must look at the value inside the optional and not only
    // at whether there is one.
    const Case cases[] = {{"OK", true}, {"Cancel", false}, {nullptr, std::nullopt}};
    for (const auto& c : cases) {
        onNextModal([&](QWidget* dialog) {
            if (c.button)
                EXPECT_TRUE(clickButton(dialog, c.button));
            else
                qobject_cast<QDialog*>(dialog)->reject();
        });
        EXPECT_EQ(showConfirmDialog(nullptr, "Sensors found", "Use sensors found, right now?", "Cancel", "OK"),
                  c.expected)
            << (c.button ? c.button : "dismissed");
    }
}

} // namespace
} // namespace sonvarex::ui
