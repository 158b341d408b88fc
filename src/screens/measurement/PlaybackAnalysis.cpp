/*
 * Builds the record analysis that a playback page replays, its chains fixed by the page kind at
 * construction, and words the settings line from that same analysis.
 */
#include "screens/measurement/PlaybackAnalysis.h"

#include "engine/analysis/AnalysisCaptions.h"

namespace sonvarex::ui {

RecordPlayback::RecordPlayback(RecordInfoPtr record, std::int64_t startFrame, std::int64_t endFrame,
                               AnalysisKind kind, Scheduler& scheduler)
    : analysis_(std::make_unique<RecordAnalysis>(std::move(record), startFrame, endFrame, chainKindOf(kind),
                                                 scheduler))
{
}

std::string RecordPlayback::caption(AnalysisKind kind, const AppLocalizations& texts) const
{
    switch (kind) {
    case AnalysisKind::acoustic:
        return sonvarex::cpbCaption(texts, *analysis_);
    case AnalysisKind::vibration:
        return sonvarex::fftCaption(texts, *analysis_);
    }
    // Both named kinds return above; any other value gets an empty line.
    return {};
}

} // namespace sonvarex::ui
