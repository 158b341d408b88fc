#include "screens/measurement/LiveSpectrogramFeed.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/analysis/LevelMeters.h"
#include "model/Console.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

void LiveSpectrogramFeed::listen(const ChainList& chains, PlaybackAnalysis* playback,
                                 std::function<void(std::size_t chain)> told)
{
    replay = playback;
    made = std::move(told);
    for (std::size_t j = 0; j < chains.size(); ++j) {
        auto* chain = chainAs<VibrationChain>(*chains[j]);
        if (!chain)
            continue;
        // Each frame's own spectrum: the spectrum view's listener (the main peak) keeps the averaged one.
        FftAnalyzer& fft = chain->fft;
        feeds.push_back(fft.frames.subscribe([this, j, &fft](const SpectrumResult& f) { frame(j, fft, f); }));
    }
}

std::shared_ptr<const Spectrogram> LiveSpectrogramFeed::of(std::size_t chain) const
{
    return chain < spectrograms.size() ? spectrograms[chain] : nullptr;
}

void LiveSpectrogramFeed::setRows(int rows)
{
    rows = std::max(rows, 2);
    if (rows >= rowCount && rows < 2 * rowCount)
        return;
    rowCount = rows;
    for (const auto& spectrogram : spectrograms)
        if (spectrogram)
            spectrogram->setRowCount(rows);
}

void LiveSpectrogramFeed::frame(std::size_t chain, const FftAnalyzer& fft, const SpectrumResult& frame)
{
    const int rate = fft.signal.sampleRate;
    if (frame.xUnit != "Hz" || frame.x.size() < 2 || rate <= 0)
        return;
    if (spectrograms.size() <= chain)
        spectrograms.resize(chain + 1);
    if (runOrigins.size() <= chain)
        runOrigins.resize(chain + 1);
    RunOrigin& origin = runOrigins[chain];
    const RecordAnalysis* record = replay ? replay->recordAnalysis() : nullptr;
    if (origin.runStart != fft.runStart) {
        origin.runStart = fft.runStart;
        origin.recordFrame = 0;
        // The block that completes a run's first frame is the one the replay reads at its current frame: the
        // run began as many frames before that as the chain took since.
        if (record && !fft.history.blocks.empty())
            origin.recordFrame = record->currentFrame - (fft.history.blocks.back().start - fft.runStart);
    }
    // Live, the time since the page's first sample; a replay's, the record's own.
    const double time = replay ? static_cast<double>(origin.recordFrame + fft.resultStart - fft.runStart) / rate
                               : static_cast<double>(fft.resultStart) / rate;
    auto& spectrogram = spectrograms[chain];
    const bool first = !spectrogram;
    if (first) {
        try {
            const PreferencesStore& shown = getPreferences();
            spectrogram = std::make_shared<Spectrogram>(
                spectrumViewRows(shown.fftAxisX, rate, fft.frameLength(), rows()), getAnalysisSettings().spectrogramSpan,
                spectrumLevel(fft.signal.unit, fft.settings.fftSpecUnit, shown));
        } catch (const std::exception& e) {
            consoleLine(std::string("Spectrogram not made: ") + e.what());
            return;
        }
    }
    spectrogram->addFrame(frame, time);
    if (first && made)
        made(chain);
}

} // namespace sonvarex::ui
