#pragma once
// The application-wide owner of the current sensor: turns the plugin's devices into sensors merged with the
// stored ones, re-scans one second after a burst of plug events, and tells its listeners what changed.

#include <memory>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/device/DeviceInfo.h"
#include "engine/device/DeviceMonitorListener.h"
#include "model/Sensor.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex {

class DeviceMonitor {
public:
    // Both must outlive the monitor; re-scans still pending when it goes are skipped.
    DeviceMonitor(SensorStore& sensorStore, Scheduler& scheduler);
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    SensorStore& sensorStore;
    SensorPtr current;                                           // none at start
    std::vector<std::shared_ptr<DeviceMonitorListener>> listeners; // told in this order
    // True at start and once the current sensor is no longer listed, whatever else is: its listeners are
    // told onSensorLost, then onDevicesChanged when other sensors than microphones remain.
    bool disconnected = true;

    // One new sensor per listed device, in the plugin's order, merged with its stored record.
    std::vector<SensorPtr> devicesToSensors();
    // Makes the sensor current and tells every listener; nothing when it already is current.
    void selectDevice(const SensorPtr& sensor);
    // Merges the stored record into the current sensor again, relinks its transducers from a fresh store
    // and tells every listener it is selected; nothing without a current sensor.
    void applyStoredSensorConfig();
    // After the stored sensors were edited: reloads the store, then applyStoredSensorConfig. Raises
    // DataFolderError when the data folder cannot be found (the listeners are not told then).
    void reloadStoredSensors();
    void addListener(std::shared_ptr<DeviceMonitorListener> listener);
    // Removes the first entry that is this very listener.
    void removeListener(const std::shared_ptr<DeviceMonitorListener>& listener);

private:
    void scheduleRescan();
    void rescan();
    template <class Tell>
    void tellListeners(Tell tell);

    Scheduler& scheduler;
    // One card brings a burst of events: each postpones the one pending re-scan. A re-scan never runs inside
    // another (a listener may run an event loop); one asked for meanwhile follows it.
    Scheduler::TaskId pendingRescan = 0;
    bool rescanning = false;
    bool rescanAgain = false;
    // Pending re-scans and the plug callback left with the plugin hold a weak copy.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

// Fills a sensor (fresh: empty texts, type None, id 0, no lists) from a device and merges its stored record;
// the sensor keeps a copy of the device as its link. Returns true.
bool sensorFromDevice(Sensor& sensor, const DeviceInfo& device, SensorStore& sensorStore,
                      TransducerStore& transducerStore);

// Copies the stored record of the same manufacture, product, sn and device type (name, store id, inputs)
// into the sensor; whether one was found. A data folder that cannot be reached counts as none found.
bool mergeStoredSensor(SensorStore& store, Sensor& sensor);

} // namespace sonvarex
