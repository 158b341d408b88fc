#pragma once
// The walk of a whole-record job over a record's file, a block of every channel per step, so that a progress
// dialog can drive and cancel it: it opens the file, routes each read channel's values to the job's chain,
// counts the progress and closes the file at the end. What it holds is a block of every channel, never sized by
// the record's length; the job adds what it analyses and what it keeps of it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/SteppedJob.h"
#include "engine/record/RecordChannels.h"
#include "engine/record/WavRecordReader.h"
#include "model/RecordInfo.h"

namespace sonvarex {

class JointFeed;
class ProcessingChain;
struct SignalRoute;

// The stepped job's status, by the name the record's jobs have always had.
using RecordJobStatus = JobStatus;

class RecordBlockWalk : public SteppedJob {
public:
    static constexpr std::int64_t blockFrames = 16384;

    ~RecordBlockWalk() override;
    RecordBlockWalk(const RecordBlockWalk&) = delete;
    RecordBlockWalk& operator=(const RecordBlockWalk&) = delete;

    // One block of every input; returns the progress. After the last block, a cancel or a failure the job has
    // finished and step does nothing more.
    double step() override;
    void cancel() override { running = false; }
    double progress() const override { return progress_; }
    JobStatus outcome() const override { return status; }

    bool running = false; // set by start; cleared by the caller to cancel
    RecordJobStatus status = RecordJobStatus::Failed;
    std::string message; // why it failed, for the console
    WavRefusal refusal;  // why the record's file did not open, when it did not

protected:
    RecordBlockWalk() = default;

    // Opens the record's file, takes its channels as the record links them and lets ready make the job's inputs
    // (it may throw; it answers whether any input is read). False when the walk cannot start: status Failed,
    // and why in message and refusal. Done at once for a record without frames or inputs.
    bool open(const std::filesystem::path& wavPath, const RecordInfo& record, const std::function<bool()>& ready);
    // Ends the walk: the file closed and the block let go, then the job told.
    void end(RecordJobStatus outcome, std::string why = {});

    // While the walk runs.
    const WavRecordReader& file() const { return *reader; }
    const RecordChannels& channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }
    std::int64_t blockValues() const;

    // Where a channel's values go: along the route to the chain; no chain for a channel the job does not read.
    struct RoutedInput {
        SignalRoute* route = nullptr;
        ProcessingChain* chain = nullptr;
    };

private:
    virtual RoutedInput input(std::size_t channel) = 0;
    // The job's analysers that read several channels at once, fed after the channels' chains with what every
    // read channel's route gave; the job configures and resets it as it does its chains. None by default.
    virtual JointFeed* joint() { return nullptr; }
    // After the walk ended; the job keeps its result when done and lets go of its inputs.
    virtual void ended(RecordJobStatus outcome) = 0;

    std::unique_ptr<WavRecordReader> reader;
    RecordChannels channels_;
    std::vector<std::vector<double>> block;
    std::int64_t frames_ = 0;
    std::int64_t done = 0;
    double progress_ = 0.0;
};

} // namespace sonvarex
