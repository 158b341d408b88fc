#pragma once
// The spectrogram view's frames: every vibration chain's FFT frames, each frame's own spectrum before the
// spectrum view's averaging, into a spectrogram per chain over the last spectrogramSpan seconds of the shared
// settings. A column's time is the frame's start: live the time since the page's first sample, on a replay the
// record's own, a pause leaving no gap.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/analysis/Chains.h"
#include "engine/analysis/Listeners.h"
#include "engine/analysis/Spectrogram.h"
#include "screens/measurement/PlaybackAnalysis.h"

namespace sonvarex::ui {

class LiveSpectrogramFeed {
public:
    // Listens to each vibration chain's frames. replay (may be null, and must outlive the feed) gives a replay's
    // columns their record time; made is told the chain whose spectrogram its first frame made.
    void listen(const ChainList& chains, PlaybackAnalysis* replay, std::function<void(std::size_t chain)> made);
    // No frame is taken from then on; first when the page goes, as the chains of a replay may outlive it.
    void end() { feeds.clear(); }
    // Starts every spectrogram over at its next frame (a new span, or other rows, rates or units).
    void drop() { spectrograms.clear(); }

    // The chain's spectrogram; none before its first frame. Shared, so that a chart showing it keeps it while the
    // feed starts another.
    std::shared_ptr<const Spectrogram> of(std::size_t chain) const;
    // The frequency rows the view has room for (at least 2). Spectrograms of more rows than that, or of fewer than
    // half, take that many, their columns redrawn into them; one in between is kept, so that a chart a few pixels
    // higher, or turned to portrait, keeps its rows.
    void setRows(int rows);
    int rows() const { return rowCount > 0 ? rowCount : 256; }

private:
    void frame(std::size_t chain, const FftAnalyzer& fft, const SpectrumResult& frame);

    PlaybackAnalysis* replay = nullptr;
    std::function<void(std::size_t)> made;
    std::vector<std::shared_ptr<Spectrogram>> spectrograms; // per chain, made at its first frame
    int rowCount = 0; // none told yet
    // Per chain, where the FFT's run began: its history position and, on a replay, the record frame there.
    struct RunOrigin {
        std::int64_t runStart = -1;
        std::int64_t recordFrame = 0;
    };
    std::vector<RunOrigin> runOrigins;
    std::vector<Subscription> feeds;
};

} // namespace sonvarex::ui
