#pragma once
// The platform side of the device channels on Linux: every capture PCM of an ALSA sound card behind the
// method channel "quorvix" and the message channel "digital_data", with the USB facts of its card from sysfs,
// capture on a thread of its own, and plug events from udev. Everything but the capture thread runs on the
// user-interface thread: the event loop watches watchedFds() and calls onReadable().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alsa/AlsaPcm.h"
#include "alsa/CaptureSession.h"
#include "alsa/SampleHandoff.h"
#include "alsa/SysfsSound.h"
#include "alsa/UdevSoundMonitor.h"
#include "engine/device/DeviceDescription.h"
#include "engine/device/DeviceMethodDispatcher.h"

namespace sonvarex {

// A PCM of the plugin's own ALSA configuration listed as a device of its own (tests and benchmarks: a file
// or null PCM needs no sound card).
struct ExtraPcm {
    std::string pcm;
    std::string name;
    int channels = 0;     // 0: as many as the PCM offers
    bool realTime = true; // read no faster than the signal's own time
};

struct AlsaPluginOptions {
    std::filesystem::path sysfsRoot = "/sys";
    std::filesystem::path deviceFolder = "/dev/snd";
    std::shared_ptr<AlsaConfig> config; // none: the system's ALSA configuration
    std::vector<ExtraPcm> extraPcms;
    // The card's name as ALSA gives it; none falls back to the USB product, then the card id.
    std::function<std::optional<std::string>(int card)> cardName = alsaCardName;
    // The PCM of a card's capture device; empty: "hw:CARD,DEVICE", the hardware itself.
    std::function<std::string(int card, int device)> pcmName;
    // What a PCM accepts and how it opens; empty: ALSA's, under the configuration above.
    std::function<PcmProbe(const std::string& pcm)> probe;
    std::function<std::unique_ptr<CapturePcm>(const std::string& pcm, SampleFormat format, int rate, int channels,
                                              std::string& reason)>
        open;
    std::size_t maxQueuedBlocks = 100; // ten seconds of blocks waiting for the user-interface thread
    bool watchUdev = true;
};

// One capture PCM as the plugin describes it: its id stays across re-plugs where the hardware allows (USB serial
// or USB port, never the card number), its type is 2 (USB) on USB and 0 (microphone) built in.
struct AlsaDevice : DeviceDescription {
    std::string pcm;
    int card = -1;
    bool realTime = false;
    PcmCapabilities caps;
};

struct AlsaListing {
    std::vector<AlsaDevice> devices;
    std::vector<std::string> leftOut; // why each PCM that is not listed is not
};

class AlsaDevicePlugin : public DeviceMethodDispatcher {
public:
    explicit AlsaDevicePlugin(AlsaPluginOptions options = {});
    ~AlsaDevicePlugin() override;
    AlsaDevicePlugin(const AlsaDevicePlugin&) = delete;
    AlsaDevicePlugin& operator=(const AlsaDevicePlugin&) = delete;

    // The capture hand-off, and udev's socket when it could be opened.
    std::vector<int> watchedFds() const;
    void onReadable(int fd);
    // Hands what the capture thread queued to the system, in order.
    void deliverCaptured();
    // A card that appears or goes becomes "devicePlugin" or "deviceRemoved" with its name; other sound
    // devices (its PCMs and controls) say nothing of their own.
    void handleSoundEvent(const SoundEvent& event);

    AlsaListing listDevices();

    bool sampling() const { return session != nullptr; }
    const CaptureSession* captureSession() const { return session.get(); }

private:
    std::string platformVersion() override;
    std::vector<std::string> deviceDescriptions() override;
    bool startSample(const SampleRequest& request) override;
    void refuseStart(const std::string& reason) override;
    void stopSample() override;
    std::string deviceListText() override;

    std::vector<AlsaDevice> candidates(std::vector<std::string>& notes);
    std::string noDeviceReason(const std::vector<SoundCard>& cards) const;
    void stopSession();
    void sendPlugEvent(const std::string& method, const std::string& text);
    std::string cardNameOf(int card, const SoundCard* facts);

    AlsaPluginOptions options;
    SampleHandoff handoff;
    std::unique_ptr<UdevSoundMonitor> udev;
    std::unique_ptr<CaptureSession> session;
    AlsaDevice sampled;
    std::uint64_t serial = 0;                                // changes with every start and stop
    std::map<int, std::string> cardNames;                    // as last seen, for the card's remove event
    std::map<std::string, PcmCapabilities> lastCapabilities; // by PCM: a PCM we hold open cannot be probed
    std::string toldReason;                                  // the last reason for no real device said on the console
};

} // namespace sonvarex
