#pragma once
// The screen wake lock of a Linux desktop: inhibits the screen saver over the session bus
// (org.freedesktop.ScreenSaver) while enabled.

#include <QString>
#include <cstdint>
#include <optional>

#include "engine/WakeLock.h"

namespace sonvarex::ui {

class ScreenSaverWakeLock : public WakeLock {
public:
    explicit ScreenSaverWakeLock(QString reason = QStringLiteral("Measurement running"));
    // Releases the inhibition still held.
    ~ScreenSaverWakeLock() override;
    ScreenSaverWakeLock(const ScreenSaverWakeLock&) = delete;
    ScreenSaverWakeLock& operator=(const ScreenSaverWakeLock&) = delete;

    // Without a session bus or screen-saver service the lock does nothing (one console line says so), but
    // enabled() still reports what was asked, so the pages behave alike on every desktop.
    void enable() override;
    void disable() override;
    bool enabled() const override { return requested; }

    // Whether the screen saver really is inhibited now.
    bool inhibited() const { return cookie.has_value(); }

private:
    void reportUnavailable(const QString& why);

    QString reason;
    bool requested = false;
    std::optional<std::uint32_t> cookie;
    bool reported = false;
};

} // namespace sonvarex::ui
