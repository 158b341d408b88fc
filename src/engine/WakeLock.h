#pragma once
// The platform's screen wake lock: keep the display on, let it go, ask whether it is held.

namespace sonvarex {

class WakeLock {
public:
    virtual ~WakeLock() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool enabled() const = 0;
};

} // namespace sonvarex
