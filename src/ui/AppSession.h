#pragma once
// What one run of the application works on: the transducer store, the sensor store linked to it, the device
// monitor over that and the record store.
// The root window owns it and lends it to the pages, so it outlives every page and listener.

#include "engine/Scheduler.h"
#include "engine/device/DeviceMonitor.h"
#include "storage/RecordStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex::ui {

struct AppSession {
    explicit AppSession(Scheduler& scheduler) : sensorStore(transducerStore), deviceMonitor(sensorStore, scheduler) {}
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Made in this order and gone in the reverse one: the monitor works over the sensor store.
    std::shared_ptr<TransducerStore> transducerStore = std::make_shared<TransducerStore>();
    SensorStore sensorStore;
    DeviceMonitor deviceMonitor;
    RecordStore recordStore;
};

} // namespace sonvarex::ui
