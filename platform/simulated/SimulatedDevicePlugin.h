#pragma once
// The platform side of the device channels without hardware: simulated devices behind the method channel
// "quorvix" and the message channel "digital_data", streaming their signals in blocks on a Scheduler.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/device/DeviceMethodDispatcher.h"
#include "simulated/SimulatedDevice.h"

namespace sonvarex {

class SimulatedDevicePlugin : public DeviceMethodDispatcher {
public:
    // The scheduler must outlive the plugin.
    explicit SimulatedDevicePlugin(Scheduler& scheduler);
    ~SimulatedDevicePlugin() override;
    SimulatedDevicePlugin(const SimulatedDevicePlugin&) = delete;
    SimulatedDevicePlugin& operator=(const SimulatedDevicePlugin&) = delete;

    // Plugging by hand: false when the id is already connected (or unknown, to remove). Each sends
    // "devicePlugin" or "deviceRemoved" with the device's name; removing the sampled device stops the blocks.
    bool addDevice(SimulatedDevice device);
    bool removeDevice(std::string_view id);
    // The connected devices as listed: the loaded set, then those added by hand.
    std::vector<SimulatedDevice> devices() const;

    // Replaces the loaded set with the devices of a device file text, plugging and unplugging what changed
    // (a changed device is unplugged and plugged again). A text that does not read leaves no loaded devices
    // and says why on the console, naming the source; the result is whether it read.
    bool loadDeviceText(std::string_view text, std::string_view source);
    // Loads a device file the same way, then polls it and loads it again whenever its modification time
    // or size changes (or it appears or disappears).
    bool watchDeviceFile(const std::filesystem::path& path,
                         std::chrono::milliseconds poll = std::chrono::milliseconds(1000));

    // The length of a block in time (at least 1 ms), from the next start on (blocks hold rate x duration frames, the
    // fractions carried over so that every second holds exactly rate frames).
    void setBlockDuration(std::chrono::milliseconds duration);
    std::chrono::milliseconds blockDuration() const { return blockLength; }
    // A monotonic time in milliseconds that the blocks keep pace with: every tick sends all the blocks due since
    // the start, so that ticks lost while the system was busy are made up, but never more than maxCatchUp of
    // them (after a suspended process the rest is dropped, as a device's buffer would overrun). Unset, each tick
    // counts as one block's length, as with a scheduler driven by hand. Takes effect from the next start.
    using Clock = std::function<std::chrono::milliseconds()>;
    void setClock(Clock clock);
    // The steady clock of the system, for the application.
    static Clock steadyClock();
    static constexpr std::chrono::milliseconds maxCatchUp{2000};
    // Sends up to n blocks at once, besides the paced ones; returns how many went out (fewer when sampling
    // stops meanwhile, none when it does not run).
    std::int64_t produceBlocks(std::int64_t n);
    bool sampling() const { return session != nullptr; }
    // The id of the sampled device, or "".
    std::string samplingDeviceId() const;

private:
    struct Session;
    struct FileStamp {
        bool exists = false;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    std::string platformVersion() override;
    std::vector<std::string> deviceDescriptions() override;
    bool startSample(const SampleRequest& request) override;
    void stopSample() override;
    std::string deviceListText() override;

    void stopSession();
    bool sendBlock();
    void sendDueBlocks();
    void replaceLoaded(std::vector<SimulatedDevice> next);
    static FileStamp stampOf(const std::filesystem::path& path);
    bool loadWatchedFile();
    void pollWatchedFile();
    void sendPlugEvent(const std::string& method, const std::string& name);
    const SimulatedDevice* findDevice(std::string_view id) const;

    Scheduler& scheduler;
    std::vector<SimulatedDevice> loaded;
    std::vector<SimulatedDevice> added;
    std::chrono::milliseconds blockLength{100};
    Clock clock;
    std::unique_ptr<Session> session;
    std::uint64_t sessionSerial = 0; // changes with every start and stop
    std::filesystem::path watchedFile;
    FileStamp watchedStamp;
    Scheduler::TaskId watchTask = 0;
};

} // namespace sonvarex
