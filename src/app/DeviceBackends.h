#pragma once
// Which device backends the application registers on the device channels: the real devices (ALSA) always,
// and the simulated set as well when asked for by --simulated or by a device file in SONVAREX_DEVICE_FILE.

#include <memory>
#include <vector>

#include "alsa/AlsaDevicePlugin.h"
#include "engine/device/DeviceChannelMux.h"
#include "engine/Scheduler.h"
#include "qt/ReadableNotifier.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "ui/AppServices.h"

namespace sonvarex::ui {

// What the channels hold; the scheduler must outlive it. Dropping it does not unregister the channels.
struct DeviceBackends {
    std::shared_ptr<AlsaDevicePlugin> alsa;           // none when it could not be set up
    std::shared_ptr<SimulatedDevicePlugin> simulated; // none unless asked for
    std::shared_ptr<DeviceChannelMux> mux;            // when both are there
    std::vector<std::unique_ptr<ReadableNotifier>> notifiers;
};

// True when the command line asks for the simulated set or SONVAREX_DEVICE_FILE names a file.
bool simulatedDevicesAsked(bool simulatedOption);

// Registers the backends under "quorvix" and "digital_data"; the ALSA plugin's descriptors are watched on
// the event loop.
std::unique_ptr<DeviceBackends> registerDeviceBackends(Scheduler& scheduler, bool withSimulated);

// The simulated set added to the registered backends during the run, as withSimulated adds it at start.
class SimulatedSensorsOnRequest : public SimulatedSensors {
public:
    // Both must outlive it.
    SimulatedSensorsOnRequest(DeviceBackends& backends, Scheduler& scheduler)
        : backends(backends), scheduler(scheduler)
    {
    }
    bool addable() const override { return !backends.simulated; }
    std::size_t add() override;

private:
    DeviceBackends& backends;
    Scheduler& scheduler;
};

} // namespace sonvarex::ui
