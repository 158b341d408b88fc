/*
 * Checks that a registered channel is found under its own name and kind, and no longer after
 * clearing.
 */
#include "engine/device/PlatformChannels.h"

#include <gtest/gtest.h>
#include <memory>

namespace sonvarex {
namespace {

class EchoChannel : public MethodChannel {
public:
    ChannelValue invokeMethod(const std::string& method, const ChannelValue&) override { return method; }
    void setMethodCallHandler(Handler) override {}
};

TEST(PlatformChannels, FindsChannelsByNameUntilCleared)
{
    // The registry is shared by the whole process, so channels left by an earlier test must go
    // before the first lookup.
    clearPlatformChannels();
    EXPECT_EQ(methodChannel("quorvix"), nullptr);
    auto echo = std::make_shared<EchoChannel>();
    registerMethodChannel("quorvix", echo);
    EXPECT_EQ(methodChannel("quorvix"), echo);
    EXPECT_EQ(methodChannel("other"), nullptr);
    EXPECT_EQ(messageChannel("quorvix"), nullptr) << "method and message channels are apart";
    clearPlatformChannels();
    EXPECT_EQ(methodChannel("quorvix"), nullptr);
}

} // namespace
} // namespace sonvarex
