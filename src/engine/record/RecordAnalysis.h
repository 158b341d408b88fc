#pragma once
// Replays a stored record into the processing chains a live analysis feeds: one slice of the record's WAV file
// per 125 ms tick, each channel integrated or differentiated as the settings ask (vibration chains) and
// converted into the unit the preferences show, pushed with the time at which its samples were taken.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/analysis/JointFeed.h"
#include "engine/analysis/ProcessingChain.h"
#include "engine/native/ResamplerContext.h"
#include "engine/record/RecordChannels.h"
#include "model/AnalysisSettings.h"
#include "model/AppLocalizations.h"
#include "model/RecordInfo.h"
#include "model/UnitRegistry.h"

namespace sonvarex {

class WavRecordReader;

class RecordAnalysis {
public:
    using ChainFactory = std::function<std::unique_ptr<ProcessingChain>(ChainKind)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds tickPeriod{125};

    // initRecordAnalysis: one chain per record channel; endFrame -1 is the end of the data. The scheduler must
    // outlive the analysis.
    RecordAnalysis(RecordInfoPtr record, std::int64_t startFrame, std::int64_t endFrame, ChainKind chainKind,
                   Scheduler& scheduler, ChainFactory chainFactory = {});
    ~RecordAnalysis();
    RecordAnalysis(const RecordAnalysis&) = delete;
    RecordAnalysis& operator=(const RecordAnalysis&) = delete;

    // Configures every analyser with the record's rate and each channel's displayed unit; nothing while playing.
    // Reads the file's header for the channels' calibration.
    void configureRecordAnalysis();
    // False when already running or when the record's file does not open as a record.
    bool startPlayback();
    // Keeps the position (pause) unless the end was reached, which rewinds to startFrame.
    void stopPlayback();

    void playbackTick();
    // Values in each channel's own unit, resampled and converted as configured and pushed to its chain.
    void pushPlaybackBlock(const std::vector<std::vector<double>>& buffers, std::int64_t count,
                           const LocalDateTime& time);
    // The record's start plus the current position.
    LocalDateTime blockTime() const;
    // Frames per tick: rate x 125 ms, truncated, at least one.
    std::int64_t sliceFrames() const;

    // The unit a channel's values are read in, before calculus and conversion: its link's (the record's, else
    // its file's calibration), or for a file without calibration its sensor identity's, else "" (full scale).
    std::string channelUnitText(std::size_t channel) const;

    std::vector<std::unique_ptr<ProcessingChain>> chains;
    // The analysers that read several channels at once: after the chains, every slice of every channel at the
    // same positions (the record's frames from where the start was), the routes' latencies evened out.
    JointFeed joint;
    RecordInfoPtr record;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = -1;
    std::int64_t currentFrame = 0;
    bool running = false;
    std::function<void()> onFinished;
    AnalysisSettings* settings = nullptr; // the shared settings once configured
    std::vector<std::optional<UnitConverter>> converters;
    // Per channel, rebuilt with the converters: the resampler of the calculus, none without one.
    std::vector<std::unique_ptr<ResamplerContext>> resamplers;
    // The calculus the chains see applied: none for a kind of chain or a unit it does not apply to.
    CalculusType calculus = CalculusType::none;
    bool reading = false;
    bool busy = false;
    // The time a tick compares with the last read; the steady clock when empty.
    Clock clock;

private:
    // file: the open file whose header the channels were taken from, for the joint stream's full scales.
    void configureChains(const WavRecordReader* file);
    std::chrono::steady_clock::time_point now() const { return clock ? clock() : std::chrono::steady_clock::now(); }

    Scheduler& scheduler;
    std::optional<Scheduler::TaskId> timer;
    std::unique_ptr<WavRecordReader> reader;
    RecordChannels source; // taken from the file's header at every configure and start
    std::chrono::steady_clock::time_point lastReadTime;
};

// At the record's rate and format, with the shared settings once configured.
std::string fftCaption(const AppLocalizations& texts, const RecordAnalysis& analysis);
std::string cpbCaption(const AppLocalizations& texts, const RecordAnalysis& analysis);

} // namespace sonvarex
