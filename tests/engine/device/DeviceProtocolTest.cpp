#include "engine/device/DeviceProtocol.h"

#include <gtest/gtest.h>

#include "engine/device/DeviceInfo.h"
#include "model/SampleRates.h"

namespace sonvarex {
namespace {

// The system writes the start request and every backend reads it: a key or a type that one side changes alone
// would refuse every start.
TEST(DeviceProtocol, AStartRequestReadsBackAsItWasWritten)
{
    const SampleRequest requests[] = {
        {"usb-1", SampleSpec{SampleFormat::PCM8, 1}, 1},
        {"usb-2", SampleSpec{SampleFormat::PCM16, 44100}, 2},
        {"hw:1,0", SampleSpec{SampleFormat::PCM24, 48000}, 8},
        {"传感器 \"1\"", SampleSpec{SampleFormat::PCM32, maxRecordSampleRate}, maxDescribedInputs},
    };
    for (const SampleRequest& request : requests) {
        SCOPED_TRACE(request.id);
        const ChannelValue arguments = startSampleArguments(request);
        // The wire form the backends of other processes read: integers and a text under these keys.
        ASSERT_TRUE(arguments.isMap());
        EXPECT_EQ(arguments.asMap().size(), 4u);
        for (const char* key : {"format", "frequency", "chs"}) {
            ASSERT_NE(arguments.find(key), nullptr) << key;
            EXPECT_TRUE(arguments.find(key)->isInt()) << key;
        }
        ASSERT_NE(arguments.find("id"), nullptr);
        EXPECT_EQ(*arguments.find("id"), ChannelValue(request.id));

        std::string reason;
        const auto read = readSampleRequest(arguments, reason);
        ASSERT_TRUE(read) << reason;
        EXPECT_EQ(read->id, request.id);
        EXPECT_EQ(read->spec.format, request.spec.format);
        EXPECT_EQ(read->spec.rate, request.spec.rate);
        EXPECT_EQ(read->chs, request.chs);
    }
}

} // namespace
} // namespace sonvarex
