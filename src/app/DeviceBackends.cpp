#include "app/DeviceBackends.h"

#include <cstdlib>
#include <exception>

#include "engine/device/MethodChannelDevicePlugin.h"
#include "model/Console.h"
#include "simulated/PlatformBackend.h"

namespace sonvarex::ui {

bool simulatedDevicesAsked(bool simulatedOption)
{
    if (simulatedOption)
        return true;
    const char* file = std::getenv(deviceFileVariable);
    return file && *file;
}

std::unique_ptr<DeviceBackends> registerDeviceBackends(Scheduler& scheduler, bool withSimulated)
{
    auto backends = std::make_unique<DeviceBackends>();
    try {
        backends->alsa = std::make_shared<AlsaDevicePlugin>();
        const std::weak_ptr<AlsaDevicePlugin> plugin = backends->alsa;
        for (const int fd : backends->alsa->watchedFds())
            backends->notifiers.push_back(std::make_unique<ReadableNotifier>(fd, [plugin](int readable) {
                if (const auto alive = plugin.lock())
                    alive->onReadable(readable);
            }));
    } catch (const std::exception& e) {
        consoleLine(std::string("ALSA: real devices are not available: ") + e.what());
        backends->alsa.reset();
    }
    if (withSimulated)
        backends->simulated = makeSimulatedDevices(scheduler);

    std::vector<DeviceChannelMux::Backend> list;
    if (backends->alsa)
        list.push_back({"ALSA", backends->alsa, backends->alsa});
    if (backends->simulated)
        list.push_back({"simulated devices", backends->simulated, backends->simulated});
    // Always behind the mux: with no backend at all the listing is empty rather than a missing channel.
    backends->mux = std::make_shared<DeviceChannelMux>(std::move(list));
    registerMethodChannel(deviceMethodChannelName, backends->mux);
    registerMessageChannel(sampleMessageChannelName, backends->mux);
    return backends;
}

std::size_t SimulatedSensorsOnRequest::add()
{
    if (backends.simulated)
        return backends.simulated->devices().size();
    auto simulated = makeSimulatedDevices(scheduler);
    backends.mux->addBackend({"simulated devices", simulated, simulated});
    backends.simulated = std::move(simulated);
    consoleLine("Simulated devices added for this run");
    return backends.simulated->devices().size();
}

} // namespace sonvarex::ui
