#include "simulated/PlatformBackend.h"

#include <cstdlib>

#include "simulated/SimulatedDeviceSet.h"

namespace sonvarex {

std::shared_ptr<SimulatedDevicePlugin> makeSimulatedDevices(Scheduler& scheduler)
{
    auto plugin = std::make_shared<SimulatedDevicePlugin>(scheduler);
    // The blocks keep pace with the time that passes, not with the ticks that a busy system lets through.
    plugin->setClock(SimulatedDevicePlugin::steadyClock());
    const char* named = std::getenv(deviceFileVariable);
    if (named && *named)
        plugin->watchDeviceFile(named);
    else if (const auto shipped = shippedDeviceFile())
        plugin->watchDeviceFile(*shipped);
    else
        plugin->loadDeviceText(defaultDeviceSetText(), "the default set");
    return plugin;
}

} // namespace sonvarex
