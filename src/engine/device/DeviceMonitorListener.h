#pragma once
// What the device monitor tells the pages: the listener interface, and the running pages' listener that only
// cares about a lost sensor.

#include <cstddef>
#include <functional>
#include <utility>

#include "model/Sensor.h"

namespace sonvarex {

// Every operation does nothing unless a listener needs it.
class DeviceMonitorListener {
public:
    virtual ~DeviceMonitorListener() = default;
    virtual void onSensorSelected(const SensorPtr& /*sensor*/) {}
    virtual void onDevicesChanged() {}
    virtual void onSensorConnected() {}
    virtual void onSensorLost() {}
    // After every re-scan, before anything it found is told: how many devices are connected now.
    virtual void onDevicesListed(std::size_t /*count*/) {}
};

class DeviceListener : public DeviceMonitorListener {
public:
    explicit DeviceListener(std::function<void()> callback) : callback(std::move(callback)) {}
    void onSensorLost() override
    {
        if (callback)
            callback();
    }

    std::function<void()> callback;
};

} // namespace sonvarex
