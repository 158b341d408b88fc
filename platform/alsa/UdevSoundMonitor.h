#pragma once
// Kernel device events of the "sound" subsystem, as udev passes them on once its rules have run (so the
// device files have their owners and modes). The event loop watches fd() and calls receive() when it is
// readable.

#include <memory>
#include <optional>
#include <string>

struct udev;
struct udev_monitor;

namespace sonvarex {

struct SoundEvent {
    std::string action;  // "add", "remove", "change"...
    std::string sysname; // "card1", "pcmC1D0c", "controlC1"...
};

class UdevSoundMonitor {
public:
    // None, with the reason, when udev cannot be reached (no netlink in a container, for one).
    static std::unique_ptr<UdevSoundMonitor> open(std::string& reason);
    ~UdevSoundMonitor();
    UdevSoundMonitor(const UdevSoundMonitor&) = delete;
    UdevSoundMonitor& operator=(const UdevSoundMonitor&) = delete;

    int fd() const;
    // The next waiting event, or none.
    std::optional<SoundEvent> receive();

private:
    UdevSoundMonitor(struct udev* context, struct udev_monitor* monitor) : context(context), monitor(monitor) {}
    struct udev* context;
    struct udev_monitor* monitor;
};

} // namespace sonvarex
