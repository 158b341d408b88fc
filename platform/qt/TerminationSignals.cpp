#include "qt/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "qt/ReadableNotifier.h"

namespace sonvarex::ui {

namespace {

// The write end for the handler; -1 while no instance lives.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

extern "C" void writeSignalNumber(int signal)
{
    // Only async-signal-safe calls here. A full pipe already holds enough to make the loop act.
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const auto written = ::write(fd, &number, 1);
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal) : onSignal(std::move(onSignal))
{
    if (::pipe2(pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("Cannot make the signal pipe: ") + std::strerror(errno));
    int none = -1;
    if (!signalPipe.compare_exchange_strong(none, pipe[1])) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        throw std::logic_error("The termination signals are already handled");
    }
    notifier = std::make_unique<ReadableNotifier>(pipe[0], [this](int fd) {
        unsigned char numbers[16];
        for (;;) {
            const auto n = ::read(fd, numbers, sizeof numbers);
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n; ++i)
                if (this->onSignal)
                    this->onSignal(numbers[i]);
        }
    });
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on, so that no file write of ours sees EINTR for it.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled.size(); ++i)
        ::sigaction(handled[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t i = 0; i < handled.size(); ++i)
        ::sigaction(handled[i], &previous[i], nullptr);
    signalPipe.store(-1);
    notifier.reset();
    ::close(pipe[0]);
    ::close(pipe[1]);
}

} // namespace sonvarex::ui
