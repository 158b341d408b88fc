#pragma once
// One running capture: its own thread reads the stream in blocks of about 100 ms, widens them to 32-bit
// integers and hands them over in order; it recovers from overruns (counting the frames lost) and ends when
// the device goes away or fails.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "alsa/AlsaPcm.h"
#include "alsa/SampleHandoff.h"

namespace sonvarex {

struct CaptureSettings {
    std::string label; // the PCM's name in console texts
    SampleFormat format = SampleFormat::PCM16;
    int rate = 48000;
    int channels = 1;
    std::uint64_t session = 0;
    // Reads no faster than the signal's own time (a PCM that delivers at once, such as a file).
    bool realTime = false;
};

class CaptureSession {
public:
    // Starts the thread at once.
    CaptureSession(std::unique_ptr<CapturePcm> pcm, CaptureSettings settings, SampleHandoff& handoff);
    // Stops and joins the thread.
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    void stop();
    const CaptureSettings& settings() const { return config; }
    // Totals so far (read on any thread).
    std::int64_t framesDelivered() const { return delivered.load(); }
    std::int64_t framesLost() const { return lost.load(); }
    std::int64_t framesDropped() const { return dropped.load(); }

    // The frames of one block at a rate: a tenth of a second.
    static std::int64_t blockFrames(int rate) { return std::max(1, rate / 10); }

private:
    void run();
    // False when the stream cannot go on.
    bool handleError(int error);
    void hand(std::int64_t frames);
    void end(std::string text, bool vanished);

    std::unique_ptr<CapturePcm> pcm;
    CaptureSettings config;
    SampleHandoff& handoff;
    std::vector<std::byte> buffer;
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> delivered{0};
    std::atomic<std::int64_t> lost{0};
    std::atomic<std::int64_t> dropped{0};
    std::int64_t droppedUntold = 0;
    std::int64_t blocksSinceNote = 1 << 30; // the first drops are said at once
    std::thread thread;
};

} // namespace sonvarex
