/*
 * Lists the plugin's devices as sensors, overlays each with its stored record and keeps the
 * current sensor in step with what is plugged in. A plug event leads to scheduleRescan, whose
 * delayed task runs rescan; that lists the devices again, looks for the current sensor by its key
 * and tells the listeners what became of it. The current and disconnected members carry the state
 * from one re-scan to the next, and they are updated before the listeners hear of a change.
 */
#include "engine/device/DeviceMonitor.h"

#include <algorithm>
#include <chrono>

#include "engine/device/DevicePlugin.h"
#include "model/Console.h"
#include "storage/DataFolder.h"

namespace sonvarex {

namespace {

// Counted from the latest plug event: events at 0, 300 and 800 ms lead to one re-scan at about
// 1800 ms.
constexpr std::chrono::milliseconds rescanDelay{1000};

// A data folder failure is written to the console and goes no further, so one device's transducers
// cannot end the whole listing.
void relinkQuietly(Sensor& sensor, TransducerStore& transducers)
{
    try {
        relinkTransducers(sensor, transducers);
    } catch (const DataFolderError& e) {
        consoleLine(std::string("Transducers not linked: ") + e.what());
    }
}

} // namespace

DeviceMonitor::DeviceMonitor(SensorStore& sensorStore, Scheduler& scheduler)
    : sensorStore(sensorStore), scheduler(scheduler)
{
}

std::vector<SensorPtr> DeviceMonitor::devicesToSensors()
{
    const std::weak_ptr<int> living = alive;
    const auto devices = DevicePlugin::listDevices([this, living](const std::string&, int) {
        // The plugin may keep this callback longer than the monitor lives, so the weak copy is
        // tested before this is touched.
        if (!living.expired())
            scheduleRescan();
    });
    // Fetched once per listing, so the sensors made below are all linked against the same
    // transducer store.
    TransducerStore& transducers = *sensorStore.linkedTransducers();
    std::vector<SensorPtr> sensors;
    for (const DeviceInfo& device : devices) {
        auto sensor = std::make_shared<Sensor>();
        sensorFromDevice(*sensor, device, sensorStore, transducers);
        sensors.push_back(std::move(sensor));
    }
    return sensors;
}

void DeviceMonitor::selectDevice(const SensorPtr& sensor)
{
    // Compares pointers, not keys: a new object for the same physical device counts as another
    // selection and is told.
    if (sensor == current)
        return;
    current = sensor;
    disconnected = false;
    tellListeners([&](DeviceMonitorListener& listener) { listener.onSensorSelected(sensor); });
}

void DeviceMonitor::applyStoredSensorConfig()
{
    if (!current)
        return;
    // A copy of the pointer, so the sensor stays alive and the same for every listener even if one
    // of them selects another.
    const SensorPtr sensor = current;
    // The result is not needed: without a stored record the inputs stay as they are, and the
    // listeners are still told.
    mergeStoredSensor(sensorStore, *sensor);
    TransducerStore& transducers = *sensorStore.linkedTransducers();
    // The first failure ends the loop, so inputs after it are not relinked; the listeners are told
    // all the same.
    try {
        for (auto& input : sensor->inputs)
            relinkInputTransducer(input.sensitivity, transducers);
    } catch (const DataFolderError& e) {
        consoleLine(std::string("Transducers not linked: ") + e.what());
    }
    tellListeners([&](DeviceMonitorListener& listener) { listener.onSensorSelected(sensor); });
}

void DeviceMonitor::reloadStoredSensors()
{
    sensorStore.reloadSensors();
    applyStoredSensorConfig();
}

void DeviceMonitor::addListener(std::shared_ptr<DeviceMonitorListener> listener)
{
    listeners.push_back(std::move(listener));
}

void DeviceMonitor::removeListener(const std::shared_ptr<DeviceMonitorListener>& listener)
{
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

void DeviceMonitor::scheduleRescan()
{
    if (pendingRescan != 0)
        scheduler.cancel(pendingRescan);
    const std::weak_ptr<int> living = alive;
    pendingRescan = scheduler.schedule(rescanDelay, [this, living] {
        if (living.expired())
            return;
        // Cleared before the re-scan, so an event arriving during it schedules a new task and does
        // not cancel this one, which has already started.
        pendingRescan = 0;
        rescan();
    });
}

void DeviceMonitor::rescan()
{
    if (rescanning) {
        rescanAgain = true;
        return;
    }
    rescanning = true;
    // Resets the flag on every way out, also when a listener raises; otherwise each later re-scan
    // would only set rescanAgain and return.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{rescanning};

    const auto sensors = devicesToSensors();
    tellListeners([&](DeviceMonitorListener& listener) { listener.onDevicesListed(sensors.size()); });
    SensorPtr again;
    // Read after onDevicesListed was told, since a listener may have selected another sensor
    // there. The first listed sensor with the same key wins.
    if (current)
        for (const SensorPtr& s : sensors)
            if (sensorKey(*s) == sensorKey(*current)) {
                again = s;
                break;
            }
    const bool found = again != nullptr;
    // The same sensor may come back under another id (another port, another card): sampling must ask for
    // the id the plugin knows it by now.
    if (found && again->device) {
        // Only the id and the device link are taken over; the current object stays, and with it
        // its inputs and the pointers others hold to it.
        current->devId = again->devId;
        current->device = again->device;
    }
    const bool nonMicrophones = std::any_of(sensors.begin(), sensors.end(),
                                            [](const SensorPtr& s) { return s->deviceType != DeviceType::Mic; });
    if (found) {
        // A current microphone with another kind of sensor beside it gets onDevicesChanged on
        // every such re-scan, in place of onSensorConnected.
        if (current->deviceType == DeviceType::Mic && nonMicrophones) {
            disconnected = false;
            tellListeners([](DeviceMonitorListener& listener) { listener.onDevicesChanged(); });
        } else if (disconnected) {
            // Told once per return: the next re-scan finds the flag false and stays silent.
            disconnected = false;
            tellListeners([](DeviceMonitorListener& listener) { listener.onSensorConnected(); });
        }
    } else if (!current) {
        tellListeners([](DeviceMonitorListener& listener) { listener.onDevicesChanged(); });
    } else {
        // Gone is gone, whatever else stays: a running page must stop before anything is offered in its place.
        if (!disconnected) {
            // Guards against repeats: a sensor missing from three re-scans in a row is reported
            // lost at the first only.
            disconnected = true;
            tellListeners([](DeviceMonitorListener& listener) { listener.onSensorLost(); });
        }
        if (nonMicrophones)
            tellListeners([](DeviceMonitorListener& listener) { listener.onDevicesChanged(); });
    }
    // Schedules the follow-up instead of calling rescan directly, so it gets the usual delay and
    // runs after this one has ended.
    if (rescanAgain) {
        rescanAgain = false;
        scheduleRescan();
    }
}

template <class Tell>
void DeviceMonitor::tellListeners(Tell tell)
{
    // A listener that leaves or joins while being told must not upset the walk.
    const auto snapshot = listeners;
    // The snapshot shares ownership, so a listener removed meanwhile stays alive and is still told
    // this time; one added meanwhile waits for the next telling.
    for (const auto& listener : snapshot)
        if (listener)
            tell(*listener);
}

bool sensorFromDevice(Sensor& sensor, const DeviceInfo& device, SensorStore& sensorStore,
                      TransducerStore& transducerStore)
{
    sensor.devId = device.id;
    sensor.name = device.name;
    sensor.manufacture = device.manu;
    sensor.product = device.prod;
    sensor.sn = device.sn;
    sensor.deviceType = device.deviceType;
    for (const DeviceInput& input : device.inputs) {
        InputChannel channel;
        DigitalSensitivity& digital = channel.sensitivity.vudorarov;
        if (device.deviceType == DeviceType::Mic) {
            digital = fullScaleSensitivity(); // plain audio until calibrated
        } else {
            digital = DigitalSensitivity{input.count, input.value, input.unit, nullptr};
            // A starting link of 1.0 V per V, which a stored record replaces along with the rest
            // of the input.
            if (device.deviceType == DeviceType::Conditioner)
                channel.sensitivity.transducer = TransducerLink{1.0, "V", "V", nullptr};
        }
        channel.enabled = true;
        sensor.inputs.push_back(std::move(channel));
    }
    sensor.freqs = device.freqs;
    // Needs manufacture, product, sn and deviceType set above, as they select the record.
    // Relinking comes afterwards because the merge replaces the inputs whose transducers are to be
    // linked.
    mergeStoredSensor(sensorStore, sensor);
    relinkQuietly(sensor, transducerStore);
    sensor.device = std::make_shared<DeviceInfo>(device);
    return true;
}

bool mergeStoredSensor(SensorStore& store, Sensor& sensor)
{
    SensorPtr stored;
    try {
        for (const SensorPtr& candidate : store.getSensors())
            if (candidate->manufacture == sensor.manufacture && candidate->product == sensor.product
                && candidate->sn == sensor.sn && candidate->deviceType == sensor.deviceType) {
                stored = candidate;
                break;
            }
    } catch (const DataFolderError&) {
        return false; // said by the store
    }
    if (!stored)
        return false;
    setDisplayName(sensor, displayName(*stored));
    sensor.databaseId = stored->databaseId;
    std::vector<InputChannel> inputs;
    for (const InputChannel& input : stored->inputs)
        inputs.push_back(copyInputChannel(input));
    // Replaces the whole list, so the stored record also decides the number of inputs: two from
    // the device and one stored leave one.
    sensor.inputs = std::move(inputs);
    return true;
}

} // namespace sonvarex
