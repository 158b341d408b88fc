/*
 * Drives an OptionsPage with simulated clicks and keys and checks what reaches the
 * PreferencesStore and AnalysisSettings it was built on. The fixture pushes the page above a home
 * page in an English PageNavigator; the tests tap rows, answer the dialogs that open, and compare
 * the two stores, the row texts and the switches. A dialog's answer is registered before the tap
 * that opens it. A change may rebuild rows, so row widgets are fetched again after one.
 */
#include "screens/options/OptionsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/PageNavigator.h"
#include "forms/FormsFixtures.h"
#include "forms/ValueSelectors.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::chooseUnit;
using sonvarex::testing::clickButton;
using sonvarex::testing::dialogsOpenedDuring;
using sonvarex::testing::dismissNextModal;
using sonvarex::testing::findByText;
using sonvarex::testing::onNextModal;

// The two stores are declared before the navigator, so they are destroyed after it and outlive the
// page that writes to them. The fixture does not delete the page itself: it is handed to the
// navigator by push().
class OptionsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed size matters to the scroll test, which needs a page more than 300 pixels
        // taller than its viewport.
        navigator.resize(480, 800);
        navigator.setRoot(new testing::TitledPage(QStringLiteral("Home")));
        page = new OptionsPage(preferences, settings);
        navigator.push(page);
        navigator.show();
        QApplication::processEvents();
        ASSERT_TRUE(page->rowWidget(OptionRowId::window));
    }

    // Looks the row up at each tap, so a row rebuilt by an earlier answer is no problem. A handler
    // set with onNextModal has run by the time this returns.
    void tapRow(OptionRowId id)
    {
        QWidget* row = page->rowWidget(id);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QApplication::processEvents();
    }

    PreferencesStore preferences;
    AnalysisSettings settings;
    PageNavigator navigator{AppLocalizations::english()};
    OptionsPage* page = nullptr;
};

TEST_F(OptionsPageTest, TappingASwitchRowsLabelFlipsItAsTheSwitchDoes)
{
    ASSERT_TRUE(preferences.showValuesSmall);
    QWidget* row = page->rowWidget(OptionRowId::showValuesSmall);
    QWidget* label = findByText(row, QStringLiteral("Show values in brief mode"));
    ASSERT_TRUE(label);
    QTest::mouseClick(label, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(preferences.showValuesSmall);
    // The switch is fetched through rowWidget again, because the flip may have replaced the row
    // that was clicked.
    auto* box = page->rowWidget(OptionRowId::showValuesSmall)->findChild<QCheckBox*>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());

    // A click on the switch itself must flip the preference once. If the row handled the same
    // click too, the two flips would cancel out and the value would stay false.
    box->click();
    QApplication::processEvents();
    EXPECT_TRUE(preferences.showValuesSmall);
    EXPECT_TRUE(page->rowWidget(OptionRowId::showValuesSmall)->findChild<QCheckBox*>()->isChecked());
}

TEST_F(OptionsPageTest, DisabledRowsIgnoreTapsAndKeys)
{
    const Json preferencesBefore = preferences.toJson();
    const Json settingsBefore = analysisSettingsToJson(settings);
    // One row of each kind: a switch, a choice list, a number dialog and a value with a unit. A
    // tap that got through would show as an opened dialog, a new row widget or a changed store.
    for (const OptionRowId id : {OptionRowId::showValuesSmall, OptionRowId::window, OptionRowId::effectDigits,
                                 OptionRowId::referenceVelocity}) {
        QWidget* row = page->rowWidget(id);
        ASSERT_TRUE(row);
        row->setEnabled(false);
        const int dialogs = dialogsOpenedDuring([row] {
            QTest::mouseClick(row, Qt::LeftButton);
            QTest::keyClick(row, Qt::Key_Return);
            QTest::keyClick(row, Qt::Key_Space);
            QApplication::processEvents();
        });
        EXPECT_EQ(dialogs, 0) << static_cast<int>(id);
        EXPECT_EQ(page->rowWidget(id), row) << "rebuilt after a tap on row " << static_cast<int>(id);
    }
    EXPECT_EQ(preferences.toJson(), preferencesBefore);
    EXPECT_EQ(analysisSettingsToJson(settings), settingsBefore);
}

TEST_F(OptionsPageTest, ChoiceRowAsksAndTheAnswerLandsInTheSettings)
{
    QString heading;
    onNextModal([&heading](QWidget* dialog) {
        heading = dialog->windowTitle();
        EXPECT_TRUE(clickButton(dialog, QStringLiteral("FlatTop")));
    });
    tapRow(OptionRowId::window);
    EXPECT_EQ(heading, QStringLiteral("Window"));
    EXPECT_EQ(settings.fftwin, WindowType::flatTop);
    EXPECT_TRUE(findByText(page->rowWidget(OptionRowId::window), QStringLiteral("FlatTop")));

    // The second dialog is closed without an answer, so the FlatTop chosen before must survive.
    dismissNextModal();
    tapRow(OptionRowId::window);
    EXPECT_EQ(settings.fftwin, WindowType::flatTop);
}

TEST_F(OptionsPageTest, DigitsDialogOpensWithTheValueAndItsRange)
{
    onNextModal([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), QStringLiteral("4"));
        EXPECT_TRUE(findByText(dialog, QStringLiteral("(3 ~ 8)")));
        // 9 is above the range 3 to 8. It is brought down to 8 rather than refused, which would
        // have left the 4, and the number format follows the stored digits as "%.8G".
        field->setText(QStringLiteral("9"));
        EXPECT_TRUE(clickButton(dialog, QStringLiteral("OK")));
    });
    tapRow(OptionRowId::effectDigits);
    EXPECT_EQ(preferences.digits, 8);
    EXPECT_EQ(preferences.numberFormat, "%.8G");
    EXPECT_TRUE(findByText(page->rowWidget(OptionRowId::effectDigits), QStringLiteral("8")));
}

TEST_F(OptionsPageTest, ReferenceDialogStoresThePendingValueAndUnit)
{
    onNextModal([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("valueField"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), QStringLiteral("1e-9"));
        EXPECT_EQ(dialog->findChild<ValueDropdown*>()->currentText(), QStringLiteral("m/s"));
        chooseUnit(dialog, QStringLiteral("mm/s"));
        // Text that is no number keeps the old value while the new unit is still taken. The number
        // is not converted: 1e-9 m/s becomes 1e-9 mm/s.
        field->setText(QStringLiteral("letters"));
        EXPECT_TRUE(clickButton(dialog, QStringLiteral("OK")));
    });
    tapRow(OptionRowId::referenceVelocity);
    EXPECT_EQ(preferences.levelRefs.vel.v, 1e-9);
    EXPECT_EQ(preferences.levelRefs.vel.u, "mm/s");
    EXPECT_TRUE(findByText(page->rowWidget(OptionRowId::referenceVelocity), QStringLiteral("1e-9 mm/s")));

    onNextModal([](QWidget* dialog) {
        chooseUnit(dialog, QStringLiteral("km/h"));
        dialog->findChild<QLineEdit*>(QStringLiteral("valueField"))->setText(QStringLiteral("3"));
        // Rejecting drops both pending edits, the km/h and the 3, although they were already
        // entered in the dialog.
        qobject_cast<QDialog*>(dialog)->reject();
    });
    tapRow(OptionRowId::referenceVelocity);
    EXPECT_EQ(preferences.levelRefs.vel.v, 1e-9);
    EXPECT_EQ(preferences.levelRefs.vel.u, "mm/s");
}

TEST_F(OptionsPageTest, RebuildKeepsTheScrollPosition)
{
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // QScrollBar limits a value to its maximum, so on a shorter page the 300 set below would never
    // be reached.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    page->rowWidget(OptionRowId::fftRms)->findChild<QCheckBox*>()->click();
    QApplication::processEvents();
    // Shows that the click took effect, so the position is compared after a real change.
    EXPECT_FALSE(isValueShown(settings, AnalyzerGroupType::FFT, AnalysisValueType::RMS));
    EXPECT_EQ(page->scrollArea()->verticalScrollBar()->value(), 300);
}

TEST_F(OptionsPageTest, ClosingAtOnceChangesNothing)
{
    const Json preferencesBefore = preferences.toJson();
    const Json settingsBefore = analysisSettingsToJson(settings);
    EXPECT_EQ(page->title(), QStringLiteral("Options"));
    EXPECT_TRUE(navigator.back());
    QApplication::processEvents();
    EXPECT_EQ(preferences.toJson(), preferencesBefore);
    EXPECT_EQ(analysisSettingsToJson(settings), settingsBefore);
}

// Builds its own navigator because the fixture's is English. The page is not told a language in
// its constructor, so the Chinese texts can only come from the navigator it is pushed on.
TEST(OptionsPageTitle, FollowsTheNavigatorsLanguage)
{
    PreferencesStore preferences;
    AnalysisSettings settings;
    PageNavigator navigator{AppLocalizations::chinese()};
    navigator.setRoot(new testing::TitledPage(QStringLiteral("Home")));
    auto* page = new OptionsPage(preferences, settings);
    navigator.push(page);
    EXPECT_EQ(page->title(), QStringLiteral("参数设置"));
    QApplication::processEvents();
    EXPECT_TRUE(findByText(page, QStringLiteral("采集设置")));
}

} // namespace
} // namespace sonvarex::ui
