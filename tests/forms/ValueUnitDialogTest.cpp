#include "forms/ValueUnitDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <gtest/gtest.h>

#include "forms/FormsFixtures.h"
#include "forms/ValueSelectors.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::chooseUnit;
using sonvarex::testing::clickButton;
using sonvarex::testing::onNextModal;

TEST(ValueUnitDialogPending, KeepsTheLastReadableValue)
{
    PendingLevelReference pending({1e-9, "m/s"});
    pending.typeValue("abc");
    EXPECT_EQ(pending.pending().v, 1e-9) << "the opening value when nothing readable was typed";
    struct Step {
        std::string text;
        double pending;
    };
    const Step steps[] = {
        {"2", 2.0}, {"2.", 2.0}, {"2.5", 2.5}, {"2.5x", 2.5}, {"", 2.5}, {"inf", 2.5}, {"nan", 2.5},
        {"1e999", 2.5}, {"-3", -3.0}, {"1e-3", 0.001},
    };
    for (const auto& step : steps) {
        pending.typeValue(step.text);
        EXPECT_EQ(pending.pending().v, step.pending) << step.text;
    }
    pending.chooseUnit("mm/s");
    EXPECT_EQ(pending.pending().u, "mm/s");
    EXPECT_EQ(pending.pending().v, 0.001);
}

TEST(ValueUnitDialogPending, OnlyValuesAboveZeroMayBeAccepted)
{
    struct Case {
        double value;
        bool accepted;
    };
    const Case cases[] = {{2e-5, true}, {1e-300, true}, {0.0, false}, {-0.0, false}, {-1.0, false}};
    for (const auto& c : cases) {
        PendingLevelReference pending({c.value, "Pa"});
        EXPECT_EQ(pending.acceptError(AppLocalizations::english()).empty(), c.accepted) << c.value;
    }
    EXPECT_EQ(levelReferenceValueError(AppLocalizations::english(), 0.0), "The value must be above 0");
    EXPECT_EQ(levelReferenceValueError(AppLocalizations::chinese(), -2.0), "数值必须大于0");
    EXPECT_EQ(levelReferenceValueError(AppLocalizations::english(), std::nan("")), "The value must be above 0");
}

TEST(ValueUnitDialog, OpensAtTheReferenceAndAnswersThePendingValueAndUnit)
{
    QString title;
    onNextModal([&title](QWidget* dialog) {
        title = dialog->windowTitle();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("valueField"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), QStringLiteral("1e-9"));
        EXPECT_EQ(dialog->findChild<ValueDropdown*>()->currentText(), QStringLiteral("m/s"));
        chooseUnit(dialog, QStringLiteral("mm/s"));
        field->setText(QStringLiteral("2.5"));
        field->setText(QStringLiteral("letters")); // the last readable value stays
        EXPECT_TRUE(clickButton(dialog, QStringLiteral("OK")));
    });
    const auto answer =
        showValueUnitDialog(nullptr, AppLocalizations::english(), "Velocity", LevelReference{1e-9, "m/s"}, "velocity");
    EXPECT_EQ(title, QStringLiteral("Velocity"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->v, 2.5);
    EXPECT_EQ(answer->u, "mm/s");
}

TEST(ValueUnitDialog, DismissedAnswersNoneWhateverWasPending)
{
    onNextModal([](QWidget* dialog) {
        chooseUnit(dialog, QStringLiteral("km/h"));
        dialog->findChild<QLineEdit*>(QStringLiteral("valueField"))->setText(QStringLiteral("3"));
        qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(showValueUnitDialog(nullptr, AppLocalizations::english(), "Velocity", LevelReference{1e-9, "m/s"},
                                  "velocity"),
              std::nullopt);
}

TEST(ValueUnitDialog, StaysOpenForAValueNotAboveZeroInEitherLanguage)
{
    struct Case {
        const AppLocalizations& localizations;
        const char* ok;
        const char* error;
    };
    const Case cases[] = {{AppLocalizations::english(), "OK", "The value must be above 0"},
                          {AppLocalizations::chinese(), "确定", "数值必须大于0"}};
    for (const auto& c : cases) {
        const QString ok = QString::fromUtf8(c.ok);
        onNextModal([&](QWidget* dialog) {
            chooseUnit(dialog, QStringLiteral("dB"));
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("valueField"));
            field->setText(QStringLiteral("0"));
            EXPECT_TRUE(clickButton(dialog, ok)) << c.ok;
            EXPECT_TRUE(dialog->isVisible()) << c.ok;
            auto* error = dialog->findChild<QLabel*>(QStringLiteral("valueError"));
            ASSERT_TRUE(error);
            EXPECT_FALSE(error->isHidden()) << c.ok;
            EXPECT_EQ(error->text(), QString::fromUtf8(c.error));
            field->setText(QStringLiteral("94"));
            EXPECT_TRUE(clickButton(dialog, ok)) << c.ok;
        });
        const auto answer =
            showValueUnitDialog(nullptr, c.localizations, "Pressure", LevelReference{2e-5, "Pa"}, "pressure");
        ASSERT_TRUE(answer) << c.ok;
        EXPECT_EQ(answer->v, 94.0);
        EXPECT_EQ(answer->u, "dB");
    }
}

} // namespace
} // namespace sonvarex::ui
