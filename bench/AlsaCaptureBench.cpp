// Capture of 8 channels at 96 kHz, S32_LE, from a file PCM (no sound card) through the ALSA plugin's capture
// thread and its hand-off to the consuming thread, as fast as the two take it, for 60 s of signal.
// Counters: frames lost in overruns and dropped in the hand-off, and CPU milliseconds per second of signal
// of the whole process, of the consumer (hand-off and channel messages) and of the rest (the capture thread).
#include <benchmark/benchmark.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "alsa/AlsaDevicePlugin.h"

namespace {

using namespace sonvarex;
namespace fs = std::filesystem;

constexpr int rate = 96000;
constexpr int channels = 8;
constexpr std::int64_t seconds = 60;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sixty seconds (and a little more, for what the capture thread reads ahead) of a ramp per channel.
fs::path signalFile()
{
    const fs::path file = fs::temp_directory_path() / ("sonvarex-bench-alsa-" + std::to_string(::getpid()) + ".raw");
    std::ofstream out(file, std::ios::binary);
    std::vector<std::int32_t> second(static_cast<std::size_t>(rate) * channels);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::int32_t>(i * 2654435761u);
    for (std::int64_t s = 0; s < seconds + 2; ++s)
        out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size() * 4));
    return file;
}

void BM_AlsaCapture8x96kS32(benchmark::State& state)
{
    const fs::path file = signalFile();
    for (auto _ : state) {
        AlsaPluginOptions options;
        options.sysfsRoot = fs::temp_directory_path() / "sonvarex-bench-no-sysfs";
        options.config =
            AlsaConfig::fromText("pcm.signal { type file slave.pcm { type null } file \"/dev/null\" infile \"" +
                                 file.string() + "\" format \"raw\" }\n");
        options.extraPcms = {{"signal", "Signal", channels, false}};
        options.watchUdev = false;
        AlsaDevicePlugin plugin(std::move(options));
        std::int64_t frames = 0;
        plugin.setMessageHandler([&](const ChannelValue& message) {
            frames += message.find("countPerCh")->asInt();
            benchmark::DoNotOptimize(message.find("data")->asInt32List().data());
            return ChannelValue(0);
        });

        const double processBefore = processCpuSeconds();
        const double consumerBefore = threadCpuSeconds();
        const ChannelValue start(ChannelValue::Map{{"format", std::int64_t{enumIndex(SampleFormat::PCM32)}},
                                                   {"frequency", std::int64_t{rate}},
                                                   {"chs", std::int64_t{channels}},
                                                   {"id", "pcm-signal"}});
        if (plugin.invokeMethod("startSample", start) != ChannelValue(true)) {
            state.SkipWithError("the file PCM does not start");
            break;
        }
        const int fd = plugin.watchedFds().front();
        while (frames < seconds * rate && plugin.sampling()) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 1000) > 0)
                plugin.deliverCaptured();
        }
        const std::int64_t lost = plugin.captureSession() ? plugin.captureSession()->framesLost() : -1;
        const std::int64_t dropped = plugin.captureSession() ? plugin.captureSession()->framesDropped() : -1;
        plugin.invokeMethod("stopSample");
        const double consumer = threadCpuSeconds() - consumerBefore;
        const double process = processCpuSeconds() - processBefore;

        state.counters["signal_s"] = static_cast<double>(frames) / rate;
        state.counters["lost_frames"] = static_cast<double>(lost);
        state.counters["dropped_frames"] = static_cast<double>(dropped);
        state.counters["cpu_ms_per_signal_s"] = process * 1000.0 / seconds;
        state.counters["handoff_ms_per_signal_s"] = consumer * 1000.0 / seconds;
        state.counters["capture_ms_per_signal_s"] = (process - consumer) * 1000.0 / seconds;
    }
    fs::remove(file);
}
BENCHMARK(BM_AlsaCapture8x96kS32)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
