/*
 * Shows a message through a recording context set to Chinese and checks that the Chinese text
 * arrives once, with a duration of three seconds.
 */
#include "model/UiContext.h"

#include <chrono>
#include <gtest/gtest.h>

#include "support/RecordingMessages.h"

namespace sonvarex {
namespace {

TEST(UiContext, ShowsTheTextForThreeSecondsOnThePage)
{
    testing::RecordingMessages context(AppLocalizations::chinese());
    showMessage(context, localized(localizationsOf(context), "Sensor lost", "传感器已断开连接"));
    ASSERT_EQ(context.shown.size(), 1u);
    EXPECT_EQ(context.shown[0], "传感器已断开连接");
    EXPECT_EQ(context.lastDuration, std::chrono::seconds(3));
}

} // namespace
} // namespace sonvarex
