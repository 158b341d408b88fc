#pragma once
// What the plugin needs of ALSA's capture PCMs: an optional configuration of extra PCMs, what a PCM's hardware
// parameters accept among the rates and formats the system knows, and an opened capture stream.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Enumerations.h"

namespace sonvarex {

// An ALSA configuration of its own (PCMs defined in it), used in place of the system's; null: the system's.
class AlsaConfig {
public:
    // Raises std::runtime_error naming what does not parse.
    static std::shared_ptr<AlsaConfig> fromText(std::string_view text);
    ~AlsaConfig();
    AlsaConfig(const AlsaConfig&) = delete;
    AlsaConfig& operator=(const AlsaConfig&) = delete;
    void* handle() const { return config; } // snd_config_t*

private:
    explicit AlsaConfig(void* config) : config(config) {}
    void* config;
};

struct PcmCapabilities {
    std::vector<int> rates;   // among the system's rates, as the system lists them
    std::vector<int> formats; // SampleFormat indexes, ascending
    int channels = 0;         // the most the hardware offers (at most maxDescribedInputs)
};

// What a capture PCM accepts, or the reason it cannot be used.
struct PcmProbe {
    std::optional<PcmCapabilities> capabilities;
    std::string reason;
    bool busy = false; // another program (or this one) has it open
};

PcmProbe probeCapturePcm(const std::string& pcm, const AlsaConfig* config);

// The ALSA sample format of each SampleFormat: S8, S16_LE, S24_3LE, S32_LE.
int alsaFormatOf(SampleFormat format); // snd_pcm_format_t
std::size_t bytesPerSample(SampleFormat format);
// Widens interleaved samples of the format to 32-bit integers of the same value.
void widenSamples(SampleFormat format, const std::byte* in, std::size_t count, std::int32_t* out);

// One opened capture stream, read by one thread. Errors are negative errno values as ALSA gives them.
class CapturePcm {
public:
    virtual ~CapturePcm() = default;
    // Frames read into buffer (interleaved), 0 or -EAGAIN when none is there yet, or an error.
    virtual long read(std::byte* buffer, long frames) = 0;
    // Waits up to timeout for frames; negative on an error.
    virtual int wait(int timeoutMs) = 0;
    // After -EPIPE (overrun) or -ESTRPIPE: how many frames the stream lost, about, then back to capturing; a
    // negative result means it cannot go on.
    virtual std::int64_t lostFrames() = 0;
    virtual int recover(int error) = 0;
};

// Opens the PCM for capture, non-blocking, interleaved, with exactly this format, rate (no resampling) and
// channel count, and a buffer of about half a second; none with the reason when the PCM refuses.
std::unique_ptr<CapturePcm> openCapturePcm(const std::string& pcm, const AlsaConfig* config, SampleFormat format,
                                           int rate, int channels, std::string& reason);

// The card's ALSA name, none when ALSA does not know the card.
std::optional<std::string> alsaCardName(int card);
// "1.2.8"
std::string alsaLibraryVersion();
// The text of an ALSA error code.
std::string alsaErrorText(int error);

} // namespace sonvarex
