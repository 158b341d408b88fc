#pragma once
// What one run of the application works on: the sensor store, the device monitor over it and the record store.
// The root window owns it and lends it to the pages, so it outlives every page and listener.

#include "engine/Scheduler.h"
#include "engine/device/DeviceMonitor.h"
#include "storage/RecordStore.h"
#include "storage/SensorStore.h"

namespace sonvarex::ui {

struct AppSession {
    explicit AppSession(Scheduler& scheduler) : deviceMonitor(sensorStore, scheduler) {}
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Made in this order and gone in the reverse one: the monitor works over the sensor store.
    SensorStore sensorStore;
    DeviceMonitor deviceMonitor;
    RecordStore recordStore;
};

} // namespace sonvarex::ui
