// The window's first size and the place it keeps from one run to the next.
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>
#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

// Each side is the smaller of its own limit, 1024 wide or 720 high, and nine tenths of the
// available side, and the result is centred. On 1366 x 728 the width stays 1024 while the height
// becomes 728 * 0.9 = 655.2, cut to 655, and half of the 73 pixels left over, rounded down, puts
// the top at 36.
TEST(FirstWindowGeometry, FitsTheAvailableGeometryCentredInIt)
{
    struct Case {
        const char* name;
        QRect available;
        QRect expected;
    };
    // The second case starts away from 0, 0, so it fails if the centring leaves out the screen's
    // own corner: 1920 + (1920 - 1024) / 2 = 2368 across and 32 + (1048 - 720) / 2 = 196 down.
    const Case cases[] = {
        {"a large screen: 1024 x 720 in its middle", {0, 0, 1920, 1050}, {448, 165, 1024, 720}},
        {"a screen beside another, below a panel", {1920, 32, 1920, 1048}, {2368, 196, 1024, 720}},
        {"a laptop screen lower than the size", {0, 0, 1366, 728}, {171, 36, 1024, 655}},
        {"a small screen: nine tenths of it each way", {0, 0, 800, 600}, {40, 30, 720, 540}},
    };
    for (const auto& c : cases) {
        const QRect first = firstWindowGeometry(c.available);
        EXPECT_EQ(first, c.expected) << c.name;
        EXPECT_TRUE(c.available.contains(first)) << c.name;
    }
}

TEST(FitWindowGeometry, MovesTheWholeFrameIntoTheScreenThenShrinksWhatIsLargerThanIt)
{
    struct Case {
        const char* name;
        QRect geometry;
        // Left, top, right and bottom, as QMargins orders them. The geometry beside it leaves the
        // frame out, so the margins come on top of it.
        QMargins frame;
        QRect available;
        QRect expected;
    };
    // A title bar, thin sides and a lower border, as a window manager with a bottom handle draws them.
    const QMargins managed(1, 22, 1, 5);
    // Moving comes first, and a side shrinks only when it cannot fit. With the managed frame, a
    // window 718 high on a screen of 768 ends 5 pixels above the bottom, so its top is 768 - 5 -
    // 718 = 45. At 900 high it cannot fit, so the frame fills the screen: the top is 22 and the
    // height 768 - 22 - 5 = 741.
    const Case cases[] = {
        {"inside: left where it is", {100, 50, 800, 600}, {}, {0, 0, 1366, 768}, {100, 50, 800, 600}},
        {"kept on a 1600 x 1000 screen, opened on 1366 x 768: moved up", {288, 140, 1024, 720}, {},
         {0, 0, 1366, 768}, {288, 48, 1024, 720}},
        {"the same with a lower border: its bottom too on the screen", {288, 140, 1024, 718}, managed,
         {0, 0, 1366, 768}, {288, 45, 1024, 718}},
        {"below a top panel and past the right edge", {900, 0, 600, 400}, {}, {0, 28, 1366, 740},
         {766, 28, 600, 400}},
        {"a frame below a top panel and past the right edge", {900, 10, 600, 400}, {2, 20, 2, 2},
         {0, 28, 1366, 740}, {764, 48, 600, 400}},
        {"higher than the screen: at its top, as high as it", {288, 140, 1024, 900}, {}, {0, 0, 1366, 768},
         {288, 0, 1024, 768}},
        {"a frame higher than the screen: the frame as high as it", {288, 140, 1024, 900}, managed,
         {0, 0, 1366, 768}, {288, 22, 1024, 741}},
        {"larger both ways: the whole available geometry", {-50, -40, 1600, 1000}, {}, {0, 0, 1366, 740},
         {0, 0, 1366, 740}},
        {"a frame larger both ways: the frame the whole available geometry", {-50, -40, 1600, 1000}, managed,
         {0, 0, 1366, 740}, {1, 22, 1364, 713}},
        {"a left border past the screen's left edge", {0, 100, 800, 600}, {4, 24, 4, 4}, {0, 0, 1366, 768},
         {4, 100, 800, 600}},
        {"left of a second screen's left edge", {1800, 200, 800, 600}, {}, {1920, 0, 1280, 1024},
         {1920, 200, 800, 600}},
        {"no available geometry: unchanged", {10, 10, 300, 200}, managed, {}, {10, 10, 300, 200}},
    };
    for (const auto& c : cases) {
        const QRect fitted = fitWindowGeometry(c.geometry, c.frame, c.available);
        EXPECT_EQ(fitted, c.expected) << c.name;
        // The last case has an empty available geometry, which contains no rectangle, so only the
        // unchanged result can be checked there.
        if (!c.available.isEmpty()) {
            EXPECT_TRUE(c.available.contains(fitted.marginsAdded(c.frame))) << c.name;
        }
    }
}

// A place kept on a larger screen than the one the window opens on.
TEST(WindowPlacement, FitsAPlaceKeptOnALargerScreenIntoTheScreenItOpensOn)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("window.conf"));
    {
        // The block ends this QSettings before the file is opened again below, so the window is
        // restored through a new object, as in a later run.
        QSettings settings(file, QSettings::IniFormat);
        QWidget first;
        // The place overhangs on purpose: 1/3 + 3/4 of the width passes the right edge and 1/4 +
        // 7/8 of the height passes the bottom. Each side alone is smaller than the screen, so the
        // window has to move but need not shrink, provided the title bar fits in the spare eighth
        // of the height.
        first.setGeometry(available.left() + available.width() / 3, available.top() + available.height() / 4,
                          available.width() * 3 / 4, available.height() * 7 / 8);
        saveWindowPlacement(first, settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    QWidget next;
    ASSERT_TRUE(restoreWindowPlacement(next, settings));
    EXPECT_TRUE(available.contains(next.frameGeometry())) << next.frameGeometry().x() << "," << next.frameGeometry().y();
    // The size is kept where it fits.
    EXPECT_EQ(next.geometry().size(), QSize(available.width() * 3 / 4, available.height() * 7 / 8));

    // As high as the screen: made lower, leaving room for the title bar the frame will add (unknown before
    // the window shows).
    {
        // The same file is used again, so this save has to replace the earlier place; otherwise
        // the restore below would bring back the width of three quarters.
        QSettings high(file, QSettings::IniFormat);
        QWidget first;
        first.setGeometry(available.left() + 10, available.top() + 100, available.width() / 2, available.height());
        saveWindowPlacement(first, high);
    }
    {
        QSettings high(file, QSettings::IniFormat);
        QWidget tall;
        ASSERT_TRUE(restoreWindowPlacement(tall, high));
        // The title bar's height depends on the running style, so the expected value is asked of
        // that style and not written as a number.
        QStyleOptionTitleBar option;
        option.initFrom(&tall);
        const int titleBar = tall.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &tall);
        // With a title bar of 0 the next check would pass even if no room were left for it.
        EXPECT_GT(titleBar, 0);
        // The left edge and the width fit already and stay. The top goes from 100 below the
        // screen's top to just under the title bar, and the height gives up the same amount: with
        // a bar of 24 on a screen 800 high, the window starts at 24 and is 776 high.
        EXPECT_EQ(tall.geometry(), QRect(available.left() + 10, available.top() + titleBar, available.width() / 2,
                                         available.height() - titleBar));
    }

    // A maximised window comes back maximised.
    {
        QSettings maximised(file, QSettings::IniFormat);
        QWidget wide;
        wide.setGeometry(available.adjusted(100, 100, 0, 0));
        // On a window not yet shown this only sets the state, to take effect when it shows, so the
        // save has to read the state and not the size on screen.
        wide.setWindowState(Qt::WindowMaximized);
        saveWindowPlacement(wide, maximised);
    }
    QSettings reread(file, QSettings::IniFormat);
    QWidget again;
    ASSERT_TRUE(restoreWindowPlacement(again, reread));
    // The state is a set of flags, so only the maximised bit is tested.
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

// Before the window shows, the frame it had when its place was kept is the best guess of the one it will get.
TEST(WindowPlacement, ReckonsTheFrameKeptWithThePlaceAndATitleBarWithoutOne)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();
    // Never shown; it only lends its style for the title bar height that the rejected texts fall
    // back to.
    QWidget probe;
    QStyleOptionTitleBar option;
    option.initFrom(&probe);
    const int titleBar = probe.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &probe);
    struct Case {
        const char* name;
        QVariant kept;
        QMargins expected;
    };
    // The text holds left, top, right and bottom. One bad entry discards all four: "3 20 x 6" does
    // not keep its 20 as the top margin, but gives the plain title bar with no other border.
    const Case cases[] = {
        {"a kept frame", QStringLiteral("3 20 3 6"), {3, 20, 3, 6}},
        {"none kept", QVariant(), {0, titleBar, 0, 0}},
        {"three numbers", QStringLiteral("3 20 3"), {0, titleBar, 0, 0}},
        {"not a number", QStringLiteral("3 20 x 6"), {0, titleBar, 0, 0}},
        {"thicker than a frame", QStringLiteral("3 900 3 6"), {0, titleBar, 0, 0}},
        {"a negative margin", QStringLiteral("3 20 -3 6"), {0, titleBar, 0, 0}},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("window.conf"));
        {
            QSettings settings(file, QSettings::IniFormat);
            QWidget first;
            // As high as the screen and at its top: only the frame's margins move it.
            first.setGeometry(available.left() + 40, available.top(), available.width() / 2, available.height());
            saveWindowPlacement(first, settings);
            // Written after the save, so that the case's text is what stands under the key
            // whatever the save put there. An invalid QVariant marks the case that leaves the file
            // as saved.
            if (c.kept.isValid())
                settings.setValue(QStringLiteral("window/frameMargins"), c.kept);
        }
        QSettings settings(file, QSettings::IniFormat);
        QWidget next;
        ASSERT_TRUE(restoreWindowPlacement(next, settings)) << c.name;
        // Only the top and bottom margins show in the result, since a window half the screen wide
        // has room for its sides. The kept frame 3 20 3 6 moves the top down by 20 and takes 26
        // from the height.
        EXPECT_EQ(next.geometry(), QRect(available.left() + 40, available.top() + c.expected.top(),
                                         available.width() / 2,
                                         available.height() - c.expected.top() - c.expected.bottom()))
            << c.name;
    }
}

TEST(WindowPlacement, KeepsTheSizeAndPlaceTheWindowWasLeftAt)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("window.conf")), QSettings::IniFormat);
    QWidget first;
    // Nothing kept yet: the window is left as it is.
    first.setGeometry(10, 20, 300, 200);
    // False tells the caller that nothing was restored, so a size it set beforehand stays in
    // force.
    EXPECT_FALSE(restoreWindowPlacement(first, settings));
    EXPECT_EQ(first.geometry(), QRect(10, 20, 300, 200));

    // This place needs a screen with room for 460 x 430 and for a title bar above 50; there the
    // fitting changes nothing and the exact values come back.
    first.setGeometry(40, 50, 420, 380);
    saveWindowPlacement(first, settings);
    // The first QSettings is still open here. Objects on the same file within one process see each
    // other's changes at once, so no sync is needed before reading.
    QSettings reread(folder.filePath(QStringLiteral("window.conf")), QSettings::IniFormat);
    QWidget next;
    EXPECT_TRUE(restoreWindowPlacement(next, reread));
    EXPECT_EQ(next.geometry().size(), QSize(420, 380));
    EXPECT_EQ(next.geometry().topLeft(), QPoint(40, 50));
}

} // namespace
} // namespace sonvarex::ui
