#pragma once
// Runs a callback on the event loop's thread whenever a file descriptor turns readable (a udev socket, a
// capture hand-off's event descriptor).

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace sonvarex::ui {

class ReadableNotifier {
public:
    // The descriptor stays the caller's; it must stay open while the notifier lives.
    ReadableNotifier(int fd, std::function<void(int fd)> onReadable);
    ~ReadableNotifier();
    ReadableNotifier(const ReadableNotifier&) = delete;
    ReadableNotifier& operator=(const ReadableNotifier&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier;
};

} // namespace sonvarex::ui
