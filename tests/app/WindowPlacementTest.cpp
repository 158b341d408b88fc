// The window's first size and the place it keeps from one run to the next.
#include "app/WindowPlacement.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

TEST(FirstWindowGeometry, FitsTheAvailableGeometryCentredInIt)
{
    struct Case {
        const char* name;
        QRect available;
        QRect expected;
    };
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

TEST(WindowPlacement, KeepsTheSizeAndPlaceTheWindowWasLeftAt)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("window.conf")), QSettings::IniFormat);
    QWidget first;
    // Nothing kept yet: the window is left as it is.
    first.setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(restoreWindowPlacement(first, settings));
    EXPECT_EQ(first.geometry(), QRect(10, 20, 300, 200));

    first.setGeometry(40, 50, 420, 380);
    saveWindowPlacement(first, settings);
    QSettings reread(folder.filePath(QStringLiteral("window.conf")), QSettings::IniFormat);
    QWidget next;
    EXPECT_TRUE(restoreWindowPlacement(next, reread));
    EXPECT_EQ(next.geometry().size(), QSize(420, 380));
    EXPECT_EQ(next.geometry().topLeft(), QPoint(40, 50));
}

} // namespace
} // namespace sonvarex::ui
