#include "qt/ScreenSaverWakeLock.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

// No session bus: an address where none listens (an unset address could still find the user's own bus). The
// test executable opens the session bus nowhere else, so this is the address its first use sees.
class ScreenSaverWakeLockWithoutBus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sonvarex-test-bus");
        ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    }
};

TEST_F(ScreenSaverWakeLockWithoutBus, EnabledFollowsWhatWasAskedAndNothingIsHeld)
{
    ScreenSaverWakeLock lock;
    EXPECT_FALSE(lock.enabled());
    lock.enable();
    EXPECT_TRUE(lock.enabled());
    EXPECT_FALSE(lock.inhibited());
    lock.enable();
    EXPECT_TRUE(lock.enabled());
    lock.disable();
    EXPECT_FALSE(lock.enabled());
    lock.disable();
    EXPECT_FALSE(lock.enabled());
    lock.enable();
    EXPECT_TRUE(lock.enabled()) << "a second measurement asks again";
}

TEST_F(ScreenSaverWakeLockWithoutBus, DestroyedWhileEnabled)
{
    auto lock = std::make_unique<ScreenSaverWakeLock>();
    lock->enable();
    lock.reset();
    SUCCEED();
}

} // namespace
} // namespace sonvarex::ui
