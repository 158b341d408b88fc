// The triggers list and editor: entry texts, adding and deleting with the next id, the refused edits, and the
// read-only view of a stored trigger that is not a slope trigger.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "forms/TappableRow.h"
#include "screens/triggers/TriggerPages.h"
#include "screens/triggers/TriggersState.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using testing::clickButton;
using testing::dismissNextModal;
using testing::findByText;
using testing::onNextModal;

// Every page test but the Chinese one runs in this language, because the fixture's navigator is
// built from this reference. The row labels and refusal texts searched for below are therefore the
// English ones.
const AppLocalizations& triggersEnglish = AppLocalizations::english();

// Covers the title and subtitle of each kind of list entry. A slope trigger without a name is
// titled from its id, so id 4 gives "Trigger 4", and a name takes the place of that text. The
// subtitle here is made from the values of a freshly built trigger, so a change of a default shows
// up in this test too.
TEST(TriggerListItems, NameEachKind)
{
    SlopeTrigger slope(4);
    EXPECT_EQ(triggerListItem(slope, triggersEnglish).title, "Trigger 4");
    EXPECT_EQ(triggerListItem(slope, triggersEnglish).subtitle,
              "Positive Slope, Threshold: 0.5, Hysteresis: 0.2, Delay: 0 ms, Holding: 1000 ms");
    slope.name = "Hammer";
    EXPECT_EQ(triggerListItem(slope, triggersEnglish).title, "Hammer");
    EXPECT_EQ(triggerListItem(FreeRunTrigger(), AppLocalizations::chinese()).title, "自由运行");
    // The plain Trigger has one title for both languages: asked in Chinese it still answers in
    // English, while the free-run trigger in the line before is translated.
    EXPECT_EQ(triggerListItem(Trigger(), AppLocalizations::chinese()).title, "Never used empty trigger");
    EXPECT_TRUE(triggerListItem(Trigger(), triggersEnglish).subtitle.empty());
}

// Every text the editor refuses, field by field: the trigger keeps its last good value and the reason says what
// the field takes, in the page's language.
TEST(TriggerEdits, RefusedTextsKeepTheLastGoodValueAndSayWhy)
{
    using Enter = std::string (*)(SlopeTrigger&, const AppLocalizations&, const std::string&);
    // One row of the table below. The enter function returns the reason for a refusal, or an empty
    // string when the text was taken. The value function widens whole numbers to double, so that
    // delay and holding can share one comparison with threshold and hysteresis.
    struct Field {
        const char* name;
        Enter enter;
        double (*value)(const SlopeTrigger&);
        const char* good; // taken first
        double goodValue;
        std::vector<const char*> refused;
        const char* english;
        const char* chinese;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Field.
    // For the whole-number fields the refused texts include the first values past each end, such
    // as -4001 and 30001 for the delay, a fraction, and a number with too many digits for a 64-bit
    // integer.
    const Field fields[] = {
        {"threshold", enterTriggerThreshold, [](const SlopeTrigger& t) { return t.threshold; }, "-2.5", -2.5,
         {"abc", "", "  ", "1,5", "inf", "nan", "0x10"},
         "The threshold must be a number.", "阈值必须是数字。"},
        {"hysteresis", enterTriggerHysteresis, [](const SlopeTrigger& t) { return t.hysteresis; }, "1e-3", 0.001,
         {"abc", "", "0.1.2", "-inf"},
         "The hysteresis must be a number.", "迟滞必须是数字。"},
        {"delay", enterTriggerDelay, [](const SlopeTrigger& t) { return double(t.delay); }, "-250", -250,
         {"-5000", "-4001", "30001", "40000", "1e9", "abc", "", "2.5", "99999999999999999999"},
         "The delay must be a whole number of ms from -4000 to 30000.", "延迟必须是 -4000 到 30000 之间的整数(ms)。"},
        {"holding", enterTriggerHolding, [](const SlopeTrigger& t) { return double(t.holding); }, "250", 250,
         {"-1", "30001", "1e9", "abc", "", "2.5"},
         "The holding time must be a whole number of ms from 0 to 30000.",
         "保持时间必须是 0 到 30000 之间的整数(ms)。"},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        SlopeTrigger trigger(1);
        // The good text has to be taken first, and each one differs from the field's default, for
        // example a holding of 250 against 1000. A refusal that put the default back would
        // therefore fail the value check in the loop below.
        EXPECT_EQ(field.enter(trigger, triggersEnglish, field.good), "");
        EXPECT_EQ(field.value(trigger), field.goodValue);
        for (const char* text : field.refused) {
            SCOPED_TRACE(std::string("typed \"") + text + "\"");
            EXPECT_EQ(field.enter(trigger, triggersEnglish, text), field.english);
            // The same text is entered a second time on the same trigger, so the language may
            // change the reason but not the outcome. The good value has to outlast both attempts
            // and all the refused texts before them.
            EXPECT_EQ(field.enter(trigger, AppLocalizations::chinese(), text), field.chinese);
            EXPECT_EQ(field.value(trigger), field.goodValue);
        }
    }
}

// The limits are the ones a stored trigger is read with, ends included, and the dialogs' hints state them.
TEST(TriggerEdits, DelayAndHoldingTakeTheirLimitsAndTheHintsStateThem)
{
    SlopeTrigger trigger(1);
    EXPECT_EQ(enterTriggerDelay(trigger, triggersEnglish, "-4000"), "");
    EXPECT_EQ(trigger.delay, -4000);
    // Spaces around the number and a leading plus sign are accepted: " +30000 " is read as 30000,
    // the upper limit itself.
    EXPECT_EQ(enterTriggerDelay(trigger, triggersEnglish, " +30000 "), "");
    EXPECT_EQ(trigger.delay, 30000);
    EXPECT_EQ(enterTriggerHolding(trigger, triggersEnglish, "0"), "");
    EXPECT_EQ(trigger.holding, 0);
    EXPECT_EQ(enterTriggerHolding(trigger, triggersEnglish, "30000"), "");
    EXPECT_EQ(trigger.holding, 30000);
    EXPECT_EQ(rangeLabel(triggerDelaySpec()), "(-4000 ~ 30000)");
    EXPECT_EQ(rangeLabel(triggerHoldingSpec()), "(0 ~ 30000)");

    // The stored form is made from a trigger that holds both upper limits, then set to both lower
    // ones, which must still read. One ms less, -4001, makes the reader throw. If the editor took
    // a wider range than the reader, a trigger could be saved that does not load again.
    SlopeTrigger read(1);
    Json stored = triggerToJson(trigger);
    stored["delay"] = -4000;
    stored["holding"] = 0;
    EXPECT_NO_THROW(readSlopeTrigger(read, stored));
    stored["delay"] = -4001;
    EXPECT_THROW(readSlopeTrigger(read, stored), JsonReadError);
}

// The language decides the end of the file name: the English picture has no suffix and the Chinese
// one ends in _zh. Both the slope and the language change between the two checks.
TEST(TriggerEdits, TheSlopePictureFollowsSlopeAndLanguage)
{
    EXPECT_EQ(slopeImagePath(SlopeType::Positive, triggersEnglish), ":/images/slope_positive.svg");
    EXPECT_EQ(slopeImagePath(SlopeType::Negative, AppLocalizations::chinese()), ":/images/slope_negative_zh.svg");
}

// Puts a TriggersPage over a Home page in a real navigator and drives it as a user would. The page
// works directly on the list member, so a test can change the list or check it without asking the
// page.
class TriggersPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        navigator.resize(480, 800);
        navigator.setRoot(new testing::TitledPage(QStringLiteral("Home")));
        navigator.show();
        page = new TriggersPage(list);
        navigator.push(page);
        QApplication::processEvents();
    }

    // Pending events run first, so a page change that is still queued has happened before the top
    // page is looked at. The result is null when the top page is not an editor, which is why
    // callers assert it before using it.
    TriggerEditPage* editor()
    {
        QApplication::processEvents();
        return qobject_cast<TriggerEditPage*>(navigator.top());
    }

    // Leaves the open editor, either by going back or by confirming the delete question. The
    // answer to the question is registered before confirmDelete is called, since the dialog opens
    // inside that call. A failed ASSERT here ends this helper only, and the calling test goes on.
    void closeEditor(bool deleting)
    {
        TriggerEditPage* open = editor();
        ASSERT_TRUE(open);
        if (deleting) {
            onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
            open->confirmDelete();
        } else {
            navigator.back();
        }
        QApplication::processEvents();
    }

    // Answers the text dialog of the editor's row with that label.
    void enter(const QString& label, const QString& text)
    {
        TriggerEditPage* open = editor();
        ASSERT_TRUE(open);
        QWidget* caption = findByText(open, label);
        ASSERT_TRUE(caption) << label.toStdString();
        // Emptied for each call, so a dialog without a range label leaves an empty text behind and
        // not the hint of an earlier dialog.
        shownRange.clear();
        onNextModal([this, text](QWidget* dialog) {
            if (const auto* range = dialog->findChild<QLabel*>(QStringLiteral("rangeLabel")))
                shownRange = range->text();
            dialog->findChild<QLineEdit*>()->setText(text);
            ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK")));
        });
        // The label found by its text sits directly inside its row, so its parent is the widget to
        // activate. Activating it opens the dialog that the handler registered above fills in and
        // confirms.
        qobject_cast<TappableRow*>(caption->parentWidget())->activate();
        QApplication::processEvents();
    }

    // Gives the ids in list order. The cast is not checked, so this may be used only while the
    // list holds nothing but slope triggers; the test that adds other kinds looks at the list
    // itself.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& t : list.triggers)
            out.push_back(std::static_pointer_cast<SlopeTrigger>(t)->id);
        return out;
    }

    // Members are destroyed in reverse order, so the navigator goes before the list its page works
    // on. Keep the list declared ahead of the navigator.
    TriggerList list;
    QString shownRange; // the hint of the last dialog that enter answered
    PageNavigator navigator{triggersEnglish};
    TriggersPage* page = nullptr;
};

// A new trigger is not in the list while its editor is open; leaving the editor adds it and moves
// nextId from 1 to 2. Deleting it from that first editor adds nothing and uses up no id, so nextId
// is still 2 afterwards.
TEST_F(TriggersPageTest, AnAddedTriggerJoinsTheListWhenItsEditorIsLeftAndNotWhenDeleted)
{
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("emptyHint")));
    page->addTrigger();
    closeEditor(false);
    ASSERT_EQ(ids(), std::vector<int>{1});
    EXPECT_EQ(list.nextId, 2);
    EXPECT_TRUE(findByText(page, QStringLiteral("Trigger 1")));
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("emptyHint")));

    page->addTrigger();
    closeEditor(true);
    EXPECT_EQ(ids(), std::vector<int>{1});
    EXPECT_EQ(list.nextId, 2);
}

TEST_F(TriggersPageTest, ADeletedIdIsNotGivenAgain)
{
    for (int i = 0; i < 3; ++i) {
        page->addTrigger();
        closeEditor(false);
    }
    // The argument is a position and not an id: position 1 of the ids 1, 2, 3 is the trigger with
    // id 2. The next trigger gets 4, so the gap is not filled.
    page->editTrigger(1);
    closeEditor(true);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
    page->addTrigger();
    closeEditor(false);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4}));

    // A dismissed delete question keeps the trigger.
    page->editTrigger(0);
    dismissNextModal();
    editor()->confirmDelete();
    closeEditor(false);
    EXPECT_EQ(ids().size(), 3u);
}

TEST_F(TriggersPageTest, TheEditorChangesTheTriggerInPlaceAndTellsWhyItRefusesAText)
{
    page->addTrigger();
    enter(QStringLiteral("Delay(Backward:-, Forward:+) (ms)"), QStringLiteral("-4000"));
    EXPECT_EQ(shownRange, QStringLiteral("(-4000 ~ 30000)"));
    // A refused text must leave the -4000 entered just before, and the reason appears in the snack
    // bar. The delay is checked again on the stored trigger at the end of the test.
    enter(QStringLiteral("Delay(Backward:-, Forward:+) (ms)"), QStringLiteral("-5000"));
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("The delay must be a whole number of ms from -4000 to 30000."));
    enter(QStringLiteral("Holding (ms)"), QStringLiteral("-1"));
    EXPECT_EQ(shownRange, QStringLiteral("(0 ~ 30000)"));
    EXPECT_EQ(navigator.snackBarText(),
              QStringLiteral("The holding time must be a whole number of ms from 0 to 30000."));
    enter(QStringLiteral("Threshold"), QStringLiteral("2.5"));
    enter(QStringLiteral("Hysteresis"), QStringLiteral("abc"));
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("The hysteresis must be a number."));
    enter(QStringLiteral("Name"), QStringLiteral("Impact"));
    EXPECT_EQ(editor()->title(), QStringLiteral("Impact"));
    // An empty name is allowed and brings back the title made from the id.
    enter(QStringLiteral("Name"), QString());
    EXPECT_EQ(editor()->title(), QStringLiteral("Trigger 1"));
    closeEditor(false);

    ASSERT_EQ(list.triggers.size(), 1u);
    const auto& t = static_cast<const SlopeTrigger&>(*list.triggers[0]);
    EXPECT_EQ(t.delay, -4000);
    // The refused -1 and abc changed nothing, so holding and hysteresis still have their defaults,
    // 1000 and 0.2.
    EXPECT_EQ(t.holding, 1000);
    EXPECT_EQ(t.threshold, 2.5);
    EXPECT_EQ(t.hysteresis, 0.2);
    // The list shows the edits once the editor is back.
    EXPECT_TRUE(findByText(page, QStringLiteral("Positive Slope, Threshold: 2.5, Hysteresis: 0.2, Delay: -4000 ms, "
                                                "Holding: 1000 ms")));
}

// Builds its own navigator because the fixture's is fixed to English. The editor is opened
// directly on a trigger, without a list page, and the test holds a shared pointer so that it can
// read the trigger afterwards.
TEST(TriggerEditorInChinese, TellsARefusalInChinese)
{
    PageNavigator navigator{AppLocalizations::chinese()};
    navigator.resize(480, 800);
    navigator.setRoot(new testing::TitledPage(QStringLiteral("Home")));
    auto trigger = std::make_shared<SlopeTrigger>(1);
    navigator.push(new TriggerEditPage(trigger));
    QApplication::processEvents();
    QWidget* caption = findByText(navigator.top(), QStringLiteral("保持 (ms)"));
    ASSERT_TRUE(caption);
    onNextModal([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("1e9"));
        ASSERT_TRUE(clickButton(dialog, QStringLiteral("确定")));
    });
    qobject_cast<TappableRow*>(caption->parentWidget())->activate();
    QApplication::processEvents();
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("保持时间必须是 0 到 30000 之间的整数(ms)。"));
    EXPECT_EQ(trigger->holding, 1000);
}

TEST_F(TriggersPageTest, AnEditKeepsTheEditorScrolledWhereItWas)
{
    // At this height the rows no longer fit, so there is something to scroll. The maximum is
    // checked below, because with a scroll range of 0 the final comparison would hold without
    // proving anything.
    navigator.resize(480, 360);
    page->addTrigger();
    TriggerEditPage* open = editor();
    ASSERT_TRUE(open);
    QApplication::processEvents();
    auto* rows = open->findChild<QScrollArea*>(QStringLiteral("triggerRows"));
    ASSERT_TRUE(rows);
    ASSERT_GT(rows->verticalScrollBar()->maximum(), 0) << "the rows outgrow this window";
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    const int scrolled = rows->verticalScrollBar()->value();
    enter(QStringLiteral("Holding (ms)"), QStringLiteral("250"));
    QApplication::processEvents();
    // The scroll area is looked up again and the old pointer is not reused, so the check still
    // works if the edit has rebuilt the editor's content.
    rows = editor()->findChild<QScrollArea*>(QStringLiteral("triggerRows"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->verticalScrollBar()->value(), scrolled);
    EXPECT_LE(navigator.height(), 360) << "the editor never grows the window";
}

TEST_F(TriggersPageTest, AStoredTriggerOfAnotherKindOpensReadOnly)
{
    list.triggers.push_back(std::make_shared<Trigger>());
    list.triggers.push_back(std::make_shared<FreeRunTrigger>());
    // The two triggers were put into the list without the page knowing, so it is closed and a new
    // one is built that reads the list as it now stands.
    navigator.close(page);
    page = new TriggersPage(list);
    navigator.push(page);
    QApplication::processEvents();
    EXPECT_TRUE(findByText(page, QStringLiteral("Never used empty trigger")));

    for (std::size_t position : {0u, 1u}) {
        page->editTrigger(position);
        TriggerEditPage* open = editor();
        ASSERT_TRUE(open);
        EXPECT_FALSE(open->editable());
        EXPECT_FALSE(findByText(open, QStringLiteral("Threshold")));
        closeEditor(false);
    }
    EXPECT_EQ(list.triggers.size(), 2u);
    // Read-only still allows deleting. Removing position 0, the plain Trigger, leaves the free-run
    // trigger as the only entry, which shows that the chosen one was removed.
    page->editTrigger(0);
    closeEditor(true);
    ASSERT_EQ(list.triggers.size(), 1u);
    EXPECT_EQ(list.triggers[0]->kind(), TriggerType::freeRun);
}

} // namespace
} // namespace sonvarex::ui
