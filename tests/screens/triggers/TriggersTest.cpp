// The triggers list and editor: entry texts, adding and deleting with the next id, the bounded edits, and the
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

const AppLocalizations& triggersEnglish = AppLocalizations::english();

TEST(TriggerListItems, NameEachKind)
{
    SlopeTrigger slope(4);
    EXPECT_EQ(triggerListItem(slope, triggersEnglish).title, "Trigger 4");
    EXPECT_EQ(triggerListItem(slope, triggersEnglish).subtitle,
              "Positive Slope, Threshold: 0.5, Hysteresis: 0.2, Delay: 0 ms, Holding: 1000 ms");
    slope.name = "Hammer";
    EXPECT_EQ(triggerListItem(slope, triggersEnglish).title, "Hammer");
    EXPECT_EQ(triggerListItem(FreeRunTrigger(), AppLocalizations::chinese()).title, "自由运行");
    EXPECT_EQ(triggerListItem(Trigger(), AppLocalizations::chinese()).title, "Never used empty trigger");
    EXPECT_TRUE(triggerListItem(Trigger(), triggersEnglish).subtitle.empty());
}

TEST(TriggerEdits, DelayAndHoldingStayWithinTheirBounds)
{
    struct Case {
        std::int64_t typed;
        int delay;
        int holding;
    };
    const Case cases[] = {
        {-5000, -4000, 0}, {40000, 30000, 30000}, {-1, -1, 0}, {250, 250, 250}, {std::int64_t{1} << 40, 30000, 30000}};
    for (const auto& c : cases) {
        SlopeTrigger trigger(1);
        setTriggerDelay(trigger, c.typed);
        setTriggerHolding(trigger, c.typed);
        EXPECT_EQ(trigger.delay, c.delay) << c.typed;
        EXPECT_EQ(trigger.holding, c.holding) << c.typed;
    }
}

TEST(TriggerEdits, TheSlopePictureFollowsSlopeAndLanguage)
{
    EXPECT_EQ(slopeImagePath(SlopeType::Positive, triggersEnglish), ":/images/slope_positive.svg");
    EXPECT_EQ(slopeImagePath(SlopeType::Negative, AppLocalizations::chinese()), ":/images/slope_negative_zh.svg");
}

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

    TriggerEditPage* editor()
    {
        QApplication::processEvents();
        return qobject_cast<TriggerEditPage*>(navigator.top());
    }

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
        onNextModal([text](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText(text);
            ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK")));
        });
        qobject_cast<TappableRow*>(caption->parentWidget())->activate();
        QApplication::processEvents();
    }

    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& t : list.triggers)
            out.push_back(std::static_pointer_cast<SlopeTrigger>(t)->id);
        return out;
    }

    TriggerList list;
    PageNavigator navigator{triggersEnglish};
    TriggersPage* page = nullptr;
};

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

TEST_F(TriggersPageTest, TheEditorChangesTheTriggerInPlaceWithItsBounds)
{
    page->addTrigger();
    enter(QStringLiteral("Delay(Backward:-, Forward:+) (ms)"), QStringLiteral("-5000"));
    enter(QStringLiteral("Holding (ms)"), QStringLiteral("-1"));
    enter(QStringLiteral("Threshold"), QStringLiteral("2.5"));
    enter(QStringLiteral("Hysteresis"), QStringLiteral("abc"));
    enter(QStringLiteral("Name"), QStringLiteral("Impact"));
    EXPECT_EQ(editor()->title(), QStringLiteral("Impact"));
    enter(QStringLiteral("Name"), QString());
    EXPECT_EQ(editor()->title(), QStringLiteral("Trigger 1"));
    closeEditor(false);

    ASSERT_EQ(list.triggers.size(), 1u);
    const auto& t = static_cast<const SlopeTrigger&>(*list.triggers[0]);
    EXPECT_EQ(t.delay, -4000);
    EXPECT_EQ(t.holding, 0);
    EXPECT_EQ(t.threshold, 2.5);
    EXPECT_EQ(t.hysteresis, 0.2);
    // The list shows the edits once the editor is back.
    EXPECT_TRUE(findByText(page, QStringLiteral("Positive Slope, Threshold: 2.5, Hysteresis: 0.2, Delay: -4000 ms, "
                                                "Holding: 0 ms")));
}

TEST_F(TriggersPageTest, AnEditKeepsTheEditorScrolledWhereItWas)
{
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
    rows = editor()->findChild<QScrollArea*>(QStringLiteral("triggerRows"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->verticalScrollBar()->value(), scrolled);
    EXPECT_LE(navigator.height(), 360) << "the editor never grows the window";
}

TEST_F(TriggersPageTest, AStoredTriggerOfAnotherKindOpensReadOnly)
{
    list.triggers.push_back(std::make_shared<Trigger>());
    list.triggers.push_back(std::make_shared<FreeRunTrigger>());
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
    page->editTrigger(0);
    closeEditor(true);
    ASSERT_EQ(list.triggers.size(), 1u);
    EXPECT_EQ(list.triggers[0]->kind(), TriggerType::freeRun);
}

} // namespace
} // namespace sonvarex::ui
