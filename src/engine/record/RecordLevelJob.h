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

#include "engine/record/RecordBlockWalk.h"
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

// The walk's status, by the name the level's callers know.
using RecordLevelStatus = RecordJobStatus;

class RecordLevelJob : public RecordBlockWalk {
public:
    // A sound level meter's default weighting: a record's details are not a page with a weighting of its own.
    static constexpr AcousticWeightingMode weighting = AcousticWeightingMode::A;

    RecordLevelJob();
    ~RecordLevelJob() override;
    RecordLevelJob(const RecordLevelJob&) = delete;
    RecordLevelJob& operator=(const RecordLevelJob&) = delete;

    // Opens the record's file and readies a meter per input that reads as sound, its values taken as the replay
    // takes them to its chain. False when it cannot start: status Failed, and why in message and refusal.
    bool start(const std::filesystem::path& wavPath, const RecordInfo& record, const PreferencesStore& preferences);

    // As recordLevelFailureCause tells it.
    std::string failureCause(const AppLocalizations& localizations) const override;

    // Per channel, none for one that does not read as sound or has no level; empty unless done.
    const std::vector<std::optional<RecordSoundLevels>>& result() const { return result_; }
    // The samples the job holds while it runs: a block of every channel.
    std::int64_t heldValues() const { return blockValues(); }

private:
    RoutedInput input(std::size_t channel) override;
    void ended(RecordJobStatus outcome) override;

    struct Input;
    std::vector<std::unique_ptr<Input>> inputs; // per channel, none for one that does not read as sound
    std::vector<std::optional<RecordSoundLevels>> result_;
};

// Why the job failed, in the page's language: the record file's reason, else the message.
std::string recordLevelFailureCause(const AppLocalizations& localizations, const RecordLevelJob& job);

} // namespace sonvarex
