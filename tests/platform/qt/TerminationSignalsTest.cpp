// The termination signals reach the event loop as calls, in order, and the handlers before come back.
#include "qt/TerminationSignals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::waitUntil;

TEST(TerminationSignals, EachSignalReachesTheEventLoopInsteadOfEndingTheProcess)
{
    std::vector<int> told;
    TerminationSignals watch([&](int signal) { told.push_back(signal); });
    for (const int signal : TerminationSignals::handled) {
        told.clear();
        std::raise(signal);
        EXPECT_TRUE(told.empty()) << "nothing runs inside the handler";
        ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 2000)) << signal;
        EXPECT_EQ(told, std::vector<int>{signal});
    }
    // Several before the loop runs again: each one, in the order they came.
    told.clear();
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    std::raise(SIGINT);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 3; }, 2000));
    EXPECT_EQ(told, (std::vector<int>{SIGHUP, SIGTERM, SIGINT}));
}

int previousHandlerSaw = 0;
extern "C" void recordSignal(int signal)
{
    previousHandlerSaw = signal;
}

TEST(TerminationSignals, OneAtATimeAndTheHandlersBeforeComeBack)
{
    struct sigaction mine {};
    mine.sa_handler = recordSignal;
    sigemptyset(&mine.sa_mask);
    struct sigaction before[TerminationSignals::handled.size()];
    for (std::size_t i = 0; i < TerminationSignals::handled.size(); ++i)
        ::sigaction(TerminationSignals::handled[i], &mine, &before[i]);
    {
        int told = 0;
        TerminationSignals watch([&](int) { ++told; });
        EXPECT_THROW({ const TerminationSignals second([](int) {}); }, std::logic_error);
        std::raise(SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return told == 1; }, 2000)) << "the first instance still hears";
        EXPECT_EQ(previousHandlerSaw, 0);
    }
    for (const int signal : TerminationSignals::handled) {
        previousHandlerSaw = 0;
        std::raise(signal);
        EXPECT_EQ(previousHandlerSaw, signal);
    }
    for (std::size_t i = 0; i < TerminationSignals::handled.size(); ++i)
        ::sigaction(TerminationSignals::handled[i], &before[i], nullptr);
}

} // namespace
} // namespace sonvarex::ui
