/*
 * Wraps the ALSA library: it probes what a capture PCM accepts, opens one for interleaved capture,
 * converts its samples to 32-bit integers and reads card names. Probing and opening share
 * openPcm() and ask for the hardware's own rates, so what a probe reports is what an open can
 * request. An opened PCM is already started; its user waits, reads, and after an overrun asks for
 * the lost frames before recovering, because recovery resets the state they are computed from.
 * Failures come back as a reason text or a negative ALSA code, except that a configuration that
 * cannot be built throws.
 */
#include "alsa/AlsaPcm.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/device/DeviceInfo.h"
#include "model/SampleRates.h"

namespace sonvarex {

namespace {

// ALSA writes its own diagnostics to stderr; every failure reaches the user through our reasons instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...)
{}

// The handler is global to the library, so one call serves the whole process. Functions here that
// may make ALSA print go through this first, and call_once copes with several threads arriving
// together.
void silenceAlsaOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

// Without a configuration the name is resolved in the system's ALSA setup, with one in that tree
// alone. Returns ALSA's code, negative on failure, and then *pcm must not be used.
int openPcm(snd_pcm_t** pcm, const std::string& name, const AlsaConfig* config, int mode)
{
    silenceAlsaOnce();
    if (config)
        return snd_pcm_open_lconf(pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, mode,
                                  static_cast<snd_config_t*>(config->handle()));
    return snd_pcm_open(pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, mode);
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Frees the parameter block on every way out. params stays null if the allocation fails, which
// callers check before use.
struct HwParams {
    HwParams() { snd_pcm_hw_params_malloc(&params); }
    ~HwParams() { snd_pcm_hw_params_free(params); }
    HwParams(const HwParams&) = delete;
    HwParams& operator=(const HwParams&) = delete;
    snd_pcm_hw_params_t* params = nullptr;
};

// Owns an opened and started PCM. The handle is non-blocking, so read() gives -EAGAIN when no
// frames are waiting and -EPIPE after an overrun; wait() is the call that sleeps.
class AlsaCapturePcm : public CapturePcm {
public:
    AlsaCapturePcm(PcmHandle pcm, int rate, snd_pcm_uframes_t bufferFrames)
        : pcm(std::move(pcm)), rate(rate), bufferFrames(bufferFrames)
    {}

    // Counts are in frames, one sample for each channel, so the buffer must hold frames times
    // channels times the bytes of a sample.
    long read(std::byte* buffer, long frames) override
    {
        return static_cast<long>(snd_pcm_readi(pcm.get(), buffer, static_cast<snd_pcm_uframes_t>(frames)));
    }

    int wait(int timeoutMs) override { return snd_pcm_wait(pcm.get(), timeoutMs); }

    // An estimate, to be taken while the stream still stands in the overrun. With a buffer of
    // 24000 frames at 48000 Hz and a stop 0.25 s ago, it gives 24000 + 12000 = 36000.
    std::int64_t lostFrames() override
    {
        // The full buffer that was never read, and what came while the stream stood still.
        std::int64_t lost = static_cast<std::int64_t>(bufferFrames);
        snd_pcm_status_t* status = nullptr;
        if (snd_pcm_status_malloc(&status) < 0)
            return lost;
        // Outside the overrun state the trigger time does not mark a stop, so the buffer size
        // alone is returned.
        if (snd_pcm_status(pcm.get(), status) == 0 && snd_pcm_status_get_state(status) == SND_PCM_STATE_XRUN) {
            snd_timestamp_t now{};
            snd_timestamp_t stopped{};
            snd_pcm_status_get_tstamp(status, &now);
            snd_pcm_status_get_trigger_tstamp(status, &stopped);
            // The microsecond part may be negative and the sum still comes out right: from 4.9 s
            // to 5.1 s it is 1 - 0.8 = 0.2 s.
            const double seconds = static_cast<double>(now.tv_sec - stopped.tv_sec) +
                                   static_cast<double>(now.tv_usec - stopped.tv_usec) * 1e-6;
            // Times that are unset or come from a clock that was moved would give a negative or
            // huge gap; such a gap adds nothing.
            if (seconds > 0.0 && seconds < 3600.0)
                lost += static_cast<std::int64_t>(seconds * rate + 0.5);
            lost = std::max<std::int64_t>(lost, static_cast<std::int64_t>(snd_pcm_status_get_avail(status)));
        }
        snd_pcm_status_free(status);
        return lost;
    }

    int recover(int error) override
    {
        // The last argument keeps the library from printing. Errors it has no remedy for, such as
        // an unplugged device, come back negative.
        const int result = snd_pcm_recover(pcm.get(), error, 1);
        if (result < 0)
            return result;
        return snd_pcm_start(pcm.get()) == 0 || snd_pcm_state(pcm.get()) == SND_PCM_STATE_RUNNING ? 0 : result;
    }

private:
    PcmHandle pcm;
    int rate;
    snd_pcm_uframes_t bufferFrames;
};

} // namespace

// The tree belongs to this function until the AlsaConfig takes it over, so a failed load deletes
// it before throwing. Failing to open the input and failing to parse it end in the same check.
std::shared_ptr<AlsaConfig> AlsaConfig::fromText(std::string_view text)
{
    silenceAlsaOnce();
    snd_config_t* top = nullptr;
    if (int e = snd_config_top(&top); e < 0)
        throw std::runtime_error("ALSA configuration: " + alsaErrorText(e));
    snd_input_t* input = nullptr;
    int e = snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size()));
    if (e >= 0) {
        e = snd_config_load(top, input);
        snd_input_close(input);
    }
    if (e < 0) {
        snd_config_delete(top);
        throw std::runtime_error("ALSA configuration does not parse: " + alsaErrorText(e));
    }
    return std::shared_ptr<AlsaConfig>(new AlsaConfig(top));
}

AlsaConfig::~AlsaConfig()
{
    snd_config_delete(static_cast<snd_config_t*>(config));
}

// PCM24 is the packed form of three bytes, not 24 bits in a four-byte word; widenSamples() steps
// through the data on that basis. A value outside the enum gives the unknown format, which ALSA
// then refuses.
int alsaFormatOf(SampleFormat format)
{
    switch (format) {
    case SampleFormat::PCM8:
        return SND_PCM_FORMAT_S8;
    case SampleFormat::PCM16:
        return SND_PCM_FORMAT_S16_LE;
    case SampleFormat::PCM24:
        return SND_PCM_FORMAT_S24_3LE;
    case SampleFormat::PCM32:
        return SND_PCM_FORMAT_S32_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

std::size_t bytesPerSample(SampleFormat format)
{
    return static_cast<std::size_t>(sampleFormatBits(format) / 8);
}

// count is in samples over all channels, not frames, and out needs room for that many. Values are
// not scaled: PCM8 stays within -128 to 127. Joining single bytes makes the result independent of
// the host's byte order and the input's alignment.
void widenSamples(SampleFormat format, const std::byte* in, std::size_t count, std::int32_t* out)
{
    const auto* b = reinterpret_cast<const unsigned char*>(in);
    switch (format) {
    case SampleFormat::PCM8:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::int8_t>(b[i]);
        break;
    case SampleFormat::PCM16:
        // The low byte comes first, and the cast to a signed 16-bit type brings in the sign: FE FF
        // becomes 0xFFFE, which is -2.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
        break;
    case SampleFormat::PCM24:
        for (std::size_t i = 0; i < count; ++i) {
            // Three FF bytes give 0xFFFFFF; flipping bit 23 leaves 0x7FFFFF, and subtracting
            // 0x800000 gives -1. The bytes 01 00 00 give 0x800001 and then 1.
            const std::uint32_t u = static_cast<std::uint32_t>(b[3 * i]) |
                                    (static_cast<std::uint32_t>(b[3 * i + 1]) << 8) |
                                    (static_cast<std::uint32_t>(b[3 * i + 2]) << 16);
            // Sign from bit 23.
            out[i] = static_cast<std::int32_t>(u ^ 0x800000u) - 0x800000;
        }
        break;
    case SampleFormat::PCM32:
        for (std::size_t i = 0; i < count; ++i) {
            // Each byte is widened to unsigned before its shift, as a high byte shifted by 24
            // would not fit a signed int.
            const std::uint32_t u =
                static_cast<std::uint32_t>(b[4 * i]) | (static_cast<std::uint32_t>(b[4 * i + 1]) << 8) |
                (static_cast<std::uint32_t>(b[4 * i + 2]) << 16) | (static_cast<std::uint32_t>(b[4 * i + 3]) << 24);
            out[i] = static_cast<std::int32_t>(u);
        }
        break;
    }
}

// Opens the PCM for a moment and closes it on return, so it is free for a later capture.
// capabilities is set on success alone; otherwise reason says why.
PcmProbe probeCapturePcm(const std::string& name, const AlsaConfig* config)
{
    PcmProbe probe;
    snd_pcm_t* raw = nullptr;
    // Non-blocking mode makes a PCM in use fail at once with -EBUSY instead of waiting for its
    // holder. listDevices() then falls back on what it knew.
    const int opened = openPcm(&raw, name, config, SND_PCM_NONBLOCK);
    if (opened < 0) {
        probe.busy = opened == -EBUSY;
        probe.reason = "cannot open " + name + ": " + alsaErrorText(opened);
        return probe;
    }
    const PcmHandle pcm(raw);
    HwParams hw;
    if (!hw.params || snd_pcm_hw_params_any(pcm.get(), hw.params) < 0) {
        probe.reason = name + ": no hardware parameters";
        return probe;
    }
    // Only what the hardware itself takes: no rate conversion in between.
    snd_pcm_hw_params_set_rate_resample(pcm.get(), hw.params, 0);
    PcmCapabilities caps;
    // The tests do not narrow the parameters, so formats and rates are checked independently. A
    // format and a rate that are both listed may still be refused together when the PCM is opened.
    for (const SampleFormat format :
         {SampleFormat::PCM8, SampleFormat::PCM16, SampleFormat::PCM24, SampleFormat::PCM32})
        if (snd_pcm_hw_params_test_format(pcm.get(), hw.params, static_cast<snd_pcm_format_t>(alsaFormatOf(format))) ==
            0)
            caps.formats.push_back(enumIndex(format));
    for (const int rate : supportedSampleRates)
        if (snd_pcm_hw_params_test_rate(pcm.get(), hw.params, static_cast<unsigned>(rate), 0) == 0)
            caps.rates.push_back(rate);
    unsigned int channels = 0;
    if (snd_pcm_hw_params_get_channels_max(hw.params, &channels) < 0)
        channels = 0;
    // Limited while still unsigned, because a PCM without a real limit may report a count too
    // large for an int.
    caps.channels = static_cast<int>(std::min<unsigned>(channels, maxDescribedInputs));
    if (caps.formats.empty())
        probe.reason = name + " refuses every known format (S8, S16_LE, S24_3LE, S32_LE)";
    else if (caps.rates.empty())
        probe.reason = name + " offers none of the known sample rates";
    else if (caps.channels < 1)
        probe.reason = name + " offers no channel";
    else
        probe.capabilities = std::move(caps);
    return probe;
}

// Each call below narrows what the PCM may still choose, so the exact demands come first and the
// approximate buffer times last. On every failure the handle closes the PCM, reason is filled in
// and null is returned.
std::unique_ptr<CapturePcm> openCapturePcm(const std::string& name, const AlsaConfig* config, SampleFormat format,
                                           int rate, int channels, std::string& reason)
{
    snd_pcm_t* raw = nullptr;
    const int opened = openPcm(&raw, name, config, SND_PCM_NONBLOCK);
    if (opened < 0) {
        reason = "cannot open " + name + ": " + alsaErrorText(opened);
        return nullptr;
    }
    PcmHandle pcm(raw);
    HwParams hw;
    const auto refused = [&](const std::string& what, int error) {
        reason = name + " refuses " + what + ": " + alsaErrorText(error);
        return nullptr;
    };
    int e = hw.params ? snd_pcm_hw_params_any(pcm.get(), hw.params) : -ENOMEM;
    if (e < 0)
        return refused("hardware parameters", e);
    if ((e = snd_pcm_hw_params_set_rate_resample(pcm.get(), hw.params, 0)) < 0)
        return refused("capture without resampling", e);
    if ((e = snd_pcm_hw_params_set_access(pcm.get(), hw.params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return refused("interleaved access", e);
    if ((e = snd_pcm_hw_params_set_format(pcm.get(), hw.params, static_cast<snd_pcm_format_t>(alsaFormatOf(format)))) <
        0)
        return refused(std::string("the format ") + std::string(enumName(format)), e);
    if ((e = snd_pcm_hw_params_set_channels(pcm.get(), hw.params, static_cast<unsigned>(channels))) < 0)
        return refused(std::to_string(channels) + " channels", e);
    // The exact rate is demanded, not the nearest, so the caller's rate is the one the samples
    // really have.
    if ((e = snd_pcm_hw_params_set_rate(pcm.get(), hw.params, static_cast<unsigned>(rate), 0)) < 0)
        return refused("the rate " + std::to_string(rate) + " Hz", e);
    // Periods of about 100 ms in a buffer of about half a second: room for the reader's hiccups.
    unsigned int periodTime = 100000;
    unsigned int bufferTime = 500000;
    int dir = 0;
    // Both times are wishes, and ALSA writes back the nearest it can do. At 48000 Hz they come to
    // 4800 frames a period and 24000 in the buffer.
    snd_pcm_hw_params_set_buffer_time_near(pcm.get(), hw.params, &bufferTime, &dir);
    dir = 0;
    snd_pcm_hw_params_set_period_time_near(pcm.get(), hw.params, &periodTime, &dir);
    if ((e = snd_pcm_hw_params(pcm.get(), hw.params)) < 0)
        return refused("these parameters", e);
    // The size actually granted, which may differ from the wish; lostFrames() counts with it.
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_hw_params_get_buffer_size(hw.params, &bufferFrames);
    if ((e = snd_pcm_prepare(pcm.get())) < 0)
        return refused("to prepare", e);
    // Started here so that a first wait() has a running stream to wait for.
    if ((e = snd_pcm_start(pcm.get())) < 0)
        return refused("to start", e);
    return std::make_unique<AlsaCapturePcm>(std::move(pcm), rate, bufferFrames);
}

std::optional<std::string> alsaCardName(int card)
{
    silenceAlsaOnce();
    char* name = nullptr;
    if (snd_card_get_name(card, &name) < 0 || !name)
        return std::nullopt;
    // ALSA allocates the name for the caller, so it is copied and then freed.
    std::string text(name);
    std::free(name);
    return text;
}

std::string alsaLibraryVersion()
{
    return snd_asoundlib_version();
}

std::string alsaErrorText(int error)
{
    return snd_strerror(error);
}

} // namespace sonvarex
