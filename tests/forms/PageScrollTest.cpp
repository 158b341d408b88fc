#include "forms/PageScroll.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

// Content of the given height whose button, when clicked, runs the rebuild from inside its own signal.
QWidget* tallContent(int height, const QString& text, const std::function<void()>& onClick = {})
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* button = new QPushButton(text, content);
    button->setObjectName(text);
    QObject::connect(button, &QPushButton::clicked, button, [onClick] {
        if (onClick)
            onClick();
    });
    column->addWidget(button);
    column->addSpacing(height);
    return content;
}

void deleteRetired()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PageScrollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.resize(300, 200);
        scroll = makePageScrollArea(&page);
        page.show();
        QApplication::processEvents();
    }

    QWidget page;
    QScrollArea* scroll = nullptr;
};

TEST_F(PageScrollTest, ARebuildKeepsTheScrollPositionAndClampsToShorterContent)
{
    struct Case {
        int newHeight;
        int expected;
    };
    for (const Case c : {Case{2000, 400}, Case{3000, 400}, Case{0, 0}}) {
        replaceScrollContent(scroll, tallContent(2000, QStringLiteral("old")));
        QApplication::processEvents();
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 400);
        bar->setValue(400);
        replaceScrollContent(scroll, tallContent(c.newHeight, QStringLiteral("new")));
        EXPECT_EQ(bar->value(), c.expected) << c.newHeight;
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), c.expected) << c.newHeight << " once laid out";
    }
}

TEST_F(PageScrollTest, ARebuildFromInsideTheOldContentDeletesItOnlyOnceTheSignalHasReturned)
{
    QPointer<QWidget> old;
    bool oldAliveAfterRebuild = false;
    old = tallContent(500, QStringLiteral("old"), [&] {
        replaceScrollContent(scroll, tallContent(500, QStringLiteral("new")));
        oldAliveAfterRebuild = !old.isNull();
    });
    replaceScrollContent(scroll, old);
    QApplication::processEvents();
    old->findChild<QPushButton*>()->click();
    EXPECT_TRUE(oldAliveAfterRebuild);
    ASSERT_TRUE(old);
    // Gone from the page at once, so that what the page shows is the new content only.
    EXPECT_FALSE(old->isVisible());
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("old")));
    EXPECT_TRUE(page.findChild<QPushButton*>(QStringLiteral("new")));
    deleteRetired();
    EXPECT_FALSE(old);
}

TEST(ReplaceContent, PutsTheFreshPartInTheOldPlaceAndDeletesTheOldOnlyOnceItsSignalHasReturned)
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->addWidget(new QLabel(QStringLiteral("above"), &page));
    QPointer<QWidget> old = tallContent(10, QStringLiteral("old"));
    old->setParent(&page);
    column->addWidget(old, 3);
    column->addWidget(new QLabel(QStringLiteral("below"), &page));
    page.show();
    QApplication::processEvents();

    QWidget* fresh = nullptr;
    bool oldAliveAfterRebuild = false;
    QObject::connect(old->findChild<QPushButton*>(), &QPushButton::clicked, &page, [&] {
        fresh = replaceContent(old, tallContent(10, QStringLiteral("new")));
        oldAliveAfterRebuild = !old.isNull();
    });
    old->findChild<QPushButton*>()->click();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(oldAliveAfterRebuild);
    EXPECT_EQ(column->indexOf(fresh), 1);
    EXPECT_EQ(column->stretch(1), 3);
    EXPECT_EQ(fresh->parentWidget(), &page);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("old")));
    deleteRetired();
    EXPECT_FALSE(old);
    EXPECT_EQ(column->count(), 3);
}

TEST(ReplaceContent, APartReplacedBeforeItsPageIsShownShowsWithThePageUnlessItWasHidden)
{
    for (const bool hiddenByChoice : {false, true}) {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* old = new QWidget(&page);
        column->addWidget(old);
        if (hiddenByChoice)
            old->hide();
        QWidget* fresh = replaceContent(old, new QLabel(QStringLiteral("fresh")));
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(fresh->isVisible(), !hiddenByChoice) << hiddenByChoice;
    }
}

} // namespace
} // namespace sonvarex::ui
