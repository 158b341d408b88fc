/*
 * Acquires a udev context and a netlink monitor in open() and hands both to the object, whose
 * destructor releases them. A failed step gives back what was acquired before it, fills reason and
 * returns null, so a monitor that exists is already filtered and receiving. The descriptor from
 * fd() announces waiting events, and receive() takes one of them per call.
 */
#include "alsa/UdevSoundMonitor.h"

#include <fcntl.h>
#include <libudev.h>

namespace sonvarex {

std::unique_ptr<UdevSoundMonitor> UdevSoundMonitor::open(std::string& reason)
{
    struct udev* context = udev_new();
    if (!context) {
        reason = "udev is not available";
        return nullptr;
    }
    struct udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor) {
        udev_unref(context);
        reason = "the udev event socket cannot be opened";
        return nullptr;
    }
    // The filter goes in before receiving starts, so that events of other subsystems are not
    // queued. The null devtype matches every device type.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        reason = "udev does not pass on the sound events";
        return nullptr;
    }
    // The event loop reads until nothing is left: that last read must not block.
    const int fd = udev_monitor_get_fd(monitor);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return std::unique_ptr<UdevSoundMonitor>(new UdevSoundMonitor(context, monitor));
}

UdevSoundMonitor::~UdevSoundMonitor()
{
    // Released in the reverse order of acquisition, as the monitor was made from the context.
    udev_monitor_unref(monitor);
    udev_unref(context);
}

int UdevSoundMonitor::fd() const
{
    return udev_monitor_get_fd(monitor);
}

std::optional<SoundEvent> UdevSoundMonitor::receive()
{
    struct udev_device* device = udev_monitor_receive_device(monitor);
    if (!device)
        return std::nullopt;
    SoundEvent event;
    // A null action must not reach std::string; the field stays empty instead.
    if (const char* action = udev_device_get_action(device))
        event.action = action;
    if (const char* name = udev_device_get_sysname(device))
        event.sysname = name;
    // The strings belong to the device, so they are copied before this release.
    udev_device_unref(device);
    return event;
}

} // namespace sonvarex
