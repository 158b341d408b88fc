#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, `kill`, Ctrl+C in the terminal) handed to the event loop:
// the handler only writes the signal's number to a pipe, and the event loop reads it and calls back, so the
// application can leave as its window's close button does instead of ending with its recording unstored.

#include <array>
#include <csignal>
#include <functional>
#include <memory>

namespace sonvarex::ui {

class ReadableNotifier;

class TerminationSignals {
public:
    static constexpr std::array<int, 3> handled{SIGTERM, SIGINT, SIGHUP};

    // onSignal runs on the event loop's thread, once per signal received. One instance at a time in a process;
    // a second raises std::logic_error.
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    // The handlers that were there before come back.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::array<int, 2> pipe{-1, -1};
    std::array<struct sigaction, handled.size()> previous{};
    std::function<void(int signal)> onSignal;
    std::unique_ptr<ReadableNotifier> notifier;
};

} // namespace sonvarex::ui
