#pragma once
// A sound level meter's readouts of an acoustic record over all its frames: per input that reads as sound, the
// A-weighted equivalent level and Fast and Slow maxima and the C-weighted peak, read a block at a time so that a
// progress dialog can drive and cancel it. What it holds is sized by the block, never by the record's length.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/record/RecordChannels.h"
#include "engine/record/WavRecordReader.h"
#include "model/AppLocalizations.h"
#include "model/RecordInfo.h"

namespace sonvarex {

class PreferencesStore;

// A channel reads as sound when its values are a pressure, or relative to full scale as a microphone's not yet
// calibrated; an acceleration, a velocity, a force or a voltage does not.
bool readsAsSound(const std::string& channelUnit);

struct RecordSoundLevels {
    double equivalentLevel = 0.0; // LAeq
    double fastMax = 0.0;         // LAFmax
    double slowMax = 0.0;         // LASmax
    double peakLevel = 0.0;       // LCpeak
    std::string letter;           // of the weighting: "A"
    std::string label;            // "dB(A)" or "dBFS(A)"
    std::string peakLabel;        // "dB(C)" or "dBFS(C)"
};

enum class RecordLevelStatus { Running, Done, Cancelled, Failed };

class RecordLevelJob {
public:
    // A sound level meter's default weighting: a record's details are not a page with a weighting of its own.
    static constexpr AcousticWeightingMode weighting = AcousticWeightingMode::A;
    static constexpr std::int64_t blockFrames = 16384;

    RecordLevelJob();
    ~RecordLevelJob();
    RecordLevelJob(const RecordLevelJob&) = delete;
    RecordLevelJob& operator=(const RecordLevelJob&) = delete;

    // Opens the record's file and readies a meter per input that reads as sound, its values taken as the replay
    // takes them to its chain. False when it cannot start: status Failed, and why in message and refusal.
    bool start(const std::filesystem::path& wavPath, const RecordInfo& record, const PreferencesStore& preferences);
    // One block of every input; returns the progress. After the last block, a cancel or a failure the job has
    // finished and step does nothing more.
    double step();
    void cancel() { running = false; }
    bool finished() const { return status != RecordLevelStatus::Running; }

    // Per channel, none for one that does not read as sound or has no level; empty unless done.
    const std::vector<std::optional<RecordSoundLevels>>& result() const { return result_; }
    // The samples the job holds while it runs: a block of every channel.
    std::int64_t heldValues() const;

    bool running = false; // set by start; cleared by the caller to cancel
    double progress = 0.0;
    RecordLevelStatus status = RecordLevelStatus::Failed;
    std::string message; // why it failed, for the console
    WavRefusal refusal;  // why the record's file did not open, when it did not

private:
    void finish(RecordLevelStatus end, std::string why = {});

    std::unique_ptr<WavRecordReader> reader;
    RecordChannels channels;
    struct Input;
    std::vector<std::unique_ptr<Input>> inputs; // per channel, none for one that does not read as sound
    std::vector<std::vector<double>> block;
    std::int64_t frames = 0;
    std::int64_t done = 0;
    std::vector<std::optional<RecordSoundLevels>> result_;
};

// Why the job failed, in the page's language: the record file's reason, else the message.
std::string recordLevelFailureCause(const AppLocalizations& localizations, const RecordLevelJob& job);

} // namespace sonvarex
