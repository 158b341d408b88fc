#pragma once
// What a playback page replays, and the replay of a record into the chains of a page kind.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Scheduler.h"
#include "engine/analysis/Chains.h"
#include "engine/record/RecordAnalysis.h"
#include "model/AppLocalizations.h"
#include "screens/measurement/AnalysisKinds.h"

namespace sonvarex::ui {

// What a playback page replays: the record analysis of the record review. The playback pages work only
// through this.
class PlaybackAnalysis {
public:
    virtual ~PlaybackAnalysis() = default;
    virtual const ChainList& chains() const = 0;
    virtual std::string recordName() const = 0;
    virtual int channelCount() const = 0;
    // True while it plays.
    virtual bool running() const = 0;
    virtual bool startPlayback() = 0;
    virtual void stopPlayback() = 0;
    // Configures the analysers for the record unless it plays.
    virtual void configure() = 0;
    // The record analysis that the playback bar drives; none for an analysis that is not a record's.
    virtual RecordAnalysis* recordAnalysis() { return nullptr; }
    // The line of the record's settings (rate, format and the analysis settings of the page kind).
    virtual std::string caption(AnalysisKind, const AppLocalizations&) const { return {}; }
};

// A record replayed from startFrame to endFrame (-1: the end of its data) into the chains of the page kind,
// one slice per 125 ms tick.
class RecordPlayback : public PlaybackAnalysis {
public:
    RecordPlayback(RecordInfoPtr record, std::int64_t startFrame, std::int64_t endFrame, AnalysisKind kind,
                   Scheduler& scheduler);
    const ChainList& chains() const override { return analysis_->chains; }
    std::string recordName() const override { return analysis_->record->name; }
    int channelCount() const override { return static_cast<int>(analysis_->chains.size()); }
    bool running() const override { return analysis_->running; }
    bool startPlayback() override { return analysis_->startPlayback(); }
    void stopPlayback() override { analysis_->stopPlayback(); }
    void configure() override { analysis_->configureRecordAnalysis(); }
    RecordAnalysis* recordAnalysis() override { return analysis_.get(); }
    std::string caption(AnalysisKind kind, const AppLocalizations& texts) const override;

private:
    std::unique_ptr<RecordAnalysis> analysis_;
};

} // namespace sonvarex::ui
