/*
 * Checks how method calls from the channel are sorted to the parts of a backend and how their
 * answers return. A test backend with fixed answers stands in for a platform and notes each part
 * that was reached. The arguments of startSample are checked before the backend sees them: it gets
 * either a complete request or a reason for the refusal, not both. The handlers that the system
 * calls are kept apart from this path and are tested last.
 */
#include "engine/device/DeviceMethodDispatcher.h"

#include <gtest/gtest.h>
#include <memory>

#include "engine/device/DeviceInfo.h"
#include "model/SampleRates.h"

namespace sonvarex {
namespace {

// A backend that answers with fixed texts and notes what reached it.
class RecordingBackend : public DeviceMethodDispatcher {
public:
    // The parts that were reached, in order. Refusals go to a list of their own, so a refused
    // start leaves this one empty.
    std::vector<std::string> calls;
    std::optional<SampleRequest> started;
    std::vector<std::string> refusals;
    bool startAnswer = true;

    using DeviceMethodDispatcher::messageHandler;
    using DeviceMethodDispatcher::methodHandler;

private:
    // The overrides are private, so the tests can reach them only through invokeMethod, which is
    // what they want to check.
    std::string platformVersion() override { return note("version"); }
    // Just the first text is noted, so one listing adds a single "a" to the calls.
    std::vector<std::string> deviceDescriptions() override { return {note("a"), "b"}; }
    bool startSample(const SampleRequest& request) override
    {
        note("start");
        // Kept whatever the answer is, so the request can also be checked when the backend says
        // false.
        started = request;
        return startAnswer;
    }
    void refuseStart(const std::string& reason) override { refusals.push_back(reason); }
    void stopSample() override { note("stop"); }
    std::string deviceListText() override { return note("list"); }

    // Gives back what it notes, so an override can record the call and answer it in one
    // expression.
    std::string note(std::string what)
    {
        calls.push_back(what);
        return what;
    }
};

// Takes channel values and not plain numbers, so a test can pass one argument of the wrong type
// among valid ones.
ChannelValue startArguments(ChannelValue format, ChannelValue frequency, ChannelValue chs, ChannelValue id)
{
    return ChannelValue::Map{{"format", format}, {"frequency", frequency}, {"chs", chs}, {"id", id}};
}

TEST(DeviceMethodDispatcher, AnswersEachMethodWithItsBackendsPart)
{
    struct Case {
        std::string method;
        ChannelValue answer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"getPlatformVersion", "version", {"version"}},
        {"getQuorvixDevice", ChannelValue::List{"a", "b"}, {"a"}},
        {"startSample", true, {"start"}},
        {"stopSample", nullptr, {"stop"}},
        {"getAllAudioInputAndUsbDevices", "list", {"list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        RecordingBackend backend;
        // The arguments of a start go to all five methods; the other four ignore them. A method
        // without a result, stopSample, answers with null.
        EXPECT_EQ(backend.invokeMethod(c.method, startArguments(1, 48000, 2, "dev")), c.answer);
        EXPECT_EQ(backend.calls, c.calls);
        EXPECT_TRUE(backend.refusals.empty());
    }
}

// Names must match whole and in case: "startsample" and the plural "getQuorvixDevices" are each
// one letter away from a known method.
TEST(DeviceMethodDispatcher, AnUnknownMethodIsNotImplementedAndReachesNoBackendPart)
{
    for (const char* method : {"getBatteryLevel", "", "startsample", "getQuorvixDevices"}) {
        SCOPED_TRACE(method);
        RecordingBackend backend;
        try {
            backend.invokeMethod(method);
            ADD_FAILURE() << "answered";
        } catch (const ChannelError& e) {
            EXPECT_STREQ(e.what(), "not implemented");
        }
        EXPECT_TRUE(backend.calls.empty());
    }
}

TEST(DeviceMethodDispatcher, StartSampleHandsTheBackendTheRequestAndItsAnswer)
{
    struct Case {
        int format;
        std::int64_t frequency;
        std::int64_t chs;
    };
    // The ends of every range.
    const Case cases[] = {{0, 1, 1}, {3, maxRecordSampleRate, maxDescribedInputs}, {2, 48000, 2}};
    for (const Case& c : cases) {
        // A backend that cannot start is no refusal: its false is passed on as the answer, and it
        // has received the full request all the same.
        for (const bool answer : {true, false}) {
            RecordingBackend backend;
            backend.startAnswer = answer;
            EXPECT_EQ(backend.invokeMethod("startSample", startArguments(c.format, c.frequency, c.chs, "usb-1")),
                      ChannelValue(answer));
            ASSERT_TRUE(backend.started);
            EXPECT_EQ(backend.started->id, "usb-1");
            EXPECT_EQ(enumIndex(backend.started->spec.format), c.format);
            EXPECT_EQ(backend.started->spec.rate, c.frequency);
            EXPECT_EQ(backend.started->chs, c.chs);
        }
    }
}

// A bad request is answered with false and raises no error. A missing or mistyped argument gives
// one common reason, while a value out of range is named in the reason.
TEST(DeviceMethodDispatcher, StartSampleWithArgumentsThatAreNoRequestAnswersFalseWithTheReason)
{
    const std::string noKeys = "startSample without a format, frequency, chs and id";
    struct Case {
        const char* what;
        ChannelValue arguments;
        std::string reason;
    };
    // The rate of 2^32 would become 0 if it were cut to 32 bits. The reason names 4294967296, so
    // the range must be checked before the rate is narrowed. The shift starts from a 64-bit 1
    // because shifting an int that far is undefined. A truth value for chs is not taken as 1.
    const Case cases[] = {
        {"no arguments", ChannelValue(), noKeys},
        {"no map", ChannelValue("dev"), noKeys},
        {"no format", ChannelValue::Map{{"frequency", 48000}, {"chs", 2}, {"id", "dev"}}, noKeys},
        {"no frequency", ChannelValue::Map{{"format", 1}, {"chs", 2}, {"id", "dev"}}, noKeys},
        {"no chs", ChannelValue::Map{{"format", 1}, {"frequency", 48000}, {"id", "dev"}}, noKeys},
        {"no id", ChannelValue::Map{{"format", 1}, {"frequency", 48000}, {"chs", 2}}, noKeys},
        {"a format as a real", startArguments(1.0, 48000, 2, "dev"), noKeys},
        {"a rate as text", startArguments(1, "48000", 2, "dev"), noKeys},
        {"chs as a truth value", startArguments(1, 48000, true, "dev"), noKeys},
        {"an id as a number", startArguments(1, 48000, 2, 7), noKeys},
        {"a format past the last", startArguments(4, 48000, 2, "dev"), "startSample: no sample format 4"},
        {"a negative format", startArguments(-1, 48000, 2, "dev"), "startSample: no sample format -1"},
        {"no rate", startArguments(1, 0, 2, "dev"), "startSample: no rate 0 Hz with 2 channels"},
        {"a rate past the highest a record holds", startArguments(1, maxRecordSampleRate + 1, 2, "dev"),
         "startSample: no rate " + std::to_string(maxRecordSampleRate + 1) + " Hz with 2 channels"},
        {"a rate past the int range", startArguments(1, std::int64_t{1} << 32, 2, "dev"),
         "startSample: no rate 4294967296 Hz with 2 channels"},
        {"no channels", startArguments(1, 48000, 0, "dev"), "startSample: no rate 48000 Hz with 0 channels"},
        {"more channels than a device has", startArguments(1, 48000, maxDescribedInputs + 1, "dev"),
         "startSample: no rate 48000 Hz with " + std::to_string(maxDescribedInputs + 1) + " channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBackend backend;
        EXPECT_EQ(backend.invokeMethod("startSample", c.arguments), ChannelValue(false));
        EXPECT_TRUE(backend.calls.empty()) << "a refused start reached the backend";
        EXPECT_EQ(backend.refusals, std::vector<std::string>{c.reason});
    }
}

TEST(DeviceMethodDispatcher, KeepsTheSystemsHandlersAndAHandlerThatRemovesItselfRunsToItsEnd)
{
    RecordingBackend backend;
    EXPECT_FALSE(backend.methodHandler());
    EXPECT_FALSE(backend.messageHandler());

    // Shared with the handler below. Once the test lets go of its own pointer, the handler's
    // captures alone keep the text alive.
    auto text = std::make_shared<std::string>("plugged");
    backend.setMethodCallHandler([&backend, text](const std::string& method, const ChannelValue&) {
        // Removes the stored handler while it runs and reads the captured text afterwards. Had the
        // call run on the stored object, its captures would be gone by then.
        backend.setMethodCallHandler({});
        return ChannelValue(method + " " + *text);
    });
    text.reset();
    // A copy of the handler, with its own share in the text, so the call can finish after the
    // stored one is removed.
    const auto handler = backend.methodHandler();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler("devicePlugin", "Mic"), ChannelValue("devicePlugin plugged"));
    EXPECT_FALSE(backend.methodHandler());

    // The message handler has a slot of its own: it is set and cleared here without touching the
    // method handler.
    backend.setMessageHandler([](const ChannelValue& message) { return message; });
    ASSERT_TRUE(backend.messageHandler());
    EXPECT_EQ(backend.messageHandler()(ChannelValue(3)), ChannelValue(3));
    backend.setMessageHandler({});
    EXPECT_FALSE(backend.messageHandler());
}

} // namespace
} // namespace sonvarex
