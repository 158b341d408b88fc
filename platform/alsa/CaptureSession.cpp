/*
 * Runs one capture on a thread of its own. The loop in run() gathers frames in a byte buffer until
 * a block is full, then hand() widens the block and pushes it to the handoff. Errors from reading
 * or waiting go through handleError(), which either recovers the stream so the loop goes on, or
 * pushes an ended event and makes the thread return. While the thread runs, the outside reaches it
 * through the stopping flag and the atomic totals.
 */
#include "alsa/CaptureSession.h"

#include <cerrno>

namespace sonvarex {

namespace {

// How long one wait for frames may hold off a stop.
constexpr int waitMs = 100;
// Five seconds of blocks.
constexpr std::int64_t blocksBetweenNotes = 50;

// These codes mark the ended event as vanished; other failures end the session with vanished
// false.
bool isGone(int error)
{
    return error == -ENODEV || error == -ENXIO || error == -ESHUTDOWN;
}

} // namespace

CaptureSession::CaptureSession(std::unique_ptr<CapturePcm> pcm, CaptureSettings settings, SampleHandoff& handoff)
    : pcm(std::move(pcm)), config(std::move(settings)), handoff(handoff)
{
    // Room for one full block: 48000 Hz, 2 channels and PCM16 need 4800 * 2 * 2 = 19200 bytes.
    buffer.resize(static_cast<std::size_t>(blockFrames(config.rate)) * static_cast<std::size_t>(config.channels) *
                  bytesPerSample(config.format));
    // Started last, since run() uses the buffer and the settings right away.
    thread = std::thread([this] { run(); });
}

CaptureSession::~CaptureSession()
{
    stop();
}

void CaptureSession::stop()
{
    stopping = true;
    // Not joinable after the first join, so the destructor can follow an explicit stop().
    if (thread.joinable())
        thread.join();
}

void CaptureSession::run()
{
    const std::int64_t block = blockFrames(config.rate);
    const std::size_t frameBytes = static_cast<std::size_t>(config.channels) * bytesPerSample(config.format);
    const auto started = std::chrono::steady_clock::now();
    std::int64_t filled = 0;
    std::int64_t read = 0; // frames read in all, for real-time pacing
    while (!stopping) {
        if (config.realTime) {
            // When the block being filled would have ended in real time: with nothing read yet at
            // 48000 Hz, (0 + 4800) * 1000000 / 48000 = 100000 microseconds after the start.
            const auto due = started + std::chrono::microseconds((read + block) * 1000000 / config.rate);
            const auto now = std::chrono::steady_clock::now();
            if (due > now) {
                // Sleeps in slices of at most waitMs, so the stopping flag is looked at in
                // between.
                std::this_thread::sleep_for(
                    std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(waitMs)));
                continue;
            }
        }
        // Appends behind the frames already held and asks for no more than the block still lacks,
        // which keeps the read inside the buffer.
        const long got =
            pcm->read(buffer.data() + static_cast<std::size_t>(filled) * frameBytes, static_cast<long>(block - filled));
        if (got > 0) {
            filled += got;
            read += got;
            if (filled >= block) {
                hand(filled);
                filled = 0;
            }
            continue;
        }
        if (got == 0 || got == -EAGAIN) {
            const int waited = pcm->wait(waitMs);
            if (waited < 0 && !handleError(waited))
                return;
            continue;
        }
        // The frames before the break are whole and in order: they go out as a short block.
        if (filled > 0 && (got == -EPIPE || got == -ESTRPIPE)) {
            hand(filled);
            filled = 0;
        }
        if (!handleError(static_cast<int>(got)))
            return;
    }
}

bool CaptureSession::handleError(int error)
{
    if (error == -EPIPE || error == -ESTRPIPE) {
        // Asked before recover(), which sets the stream capturing again. A suspend (-ESTRPIPE)
        // counts no loss.
        const std::int64_t missing = error == -EPIPE ? pcm->lostFrames() : 0;
        const int recovered = pcm->recover(error);
        if (recovered < 0) {
            end("ALSA capture " + config.label + ": cannot recover from " + alsaErrorText(error) + ": " +
                    alsaErrorText(recovered),
                isGone(recovered));
            return false;
        }
        if (missing > 0) {
            lost += missing;
            handoff.push({CaptureEvent::Kind::note,
                          config.session,
                          {},
                          0,
                          0,
                          "ALSA capture " + config.label + ": overrun, about " + std::to_string(missing) +
                              " frames lost (" + std::to_string(lost.load()) + " in all); capture goes on",
                          false});
        }
        return true;
    }
    if (isGone(error)) {
        end("ALSA capture " + config.label + ": the device went away (" + alsaErrorText(error) + ")", true);
        return false;
    }
    end("ALSA capture " + config.label + " failed: " + alsaErrorText(error), false);
    return false;
}

void CaptureSession::hand(std::int64_t frames)
{
    CaptureEvent event;
    event.kind = CaptureEvent::Kind::block;
    event.session = config.session;
    event.chs = config.channels;
    event.countPerCh = frames;
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(config.channels);
    event.data.resize(count);
    widenSamples(config.format, buffer.data(), count, event.data.data());
    // A refused block is counted twice over: in the running total and in the frames not yet
    // reported. Three refused blocks of 4800 are later told as 14400 frames.
    if (!handoff.push(std::move(event))) {
        dropped += frames;
        droppedUntold += frames;
        return;
    }
    delivered += frames;
    ++blocksSinceNote;
    // Said once the blocks flow again, and no more often than every few seconds of signal.
    if (droppedUntold > 0 && blocksSinceNote >= blocksBetweenNotes) {
        handoff.push({CaptureEvent::Kind::note,
                      config.session,
                      {},
                      0,
                      0,
                      "ALSA capture " + config.label + ": " + std::to_string(droppedUntold) +
                          " frames dropped while the application was not taking blocks",
                      false});
        // Both start over, so the next note covers later drops only and waits for another 50
        // accepted blocks.
        droppedUntold = 0;
        blocksSinceNote = 0;
    }
}

void CaptureSession::end(std::string text, bool vanished)
{
    // The session's last event: handleError() returns false after it and run() leaves its loop.
    handoff.push({CaptureEvent::Kind::ended, config.session, {}, 0, 0, std::move(text), vanished});
}

} // namespace sonvarex
