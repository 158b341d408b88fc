#include "engine/record/RecordAnalysis.h"

#include <algorithm>
#include <exception>
#include <span>
#include <stdexcept>
#include <utility>

#include "engine/analysis/AnalysisCaptions.h"
#include "engine/analysis/Chains.h"
#include "engine/analysis/ResamplerLatency.h"
#include "engine/analysis/SampleDecoder.h"
#include "engine/analysis/SignalRoute.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordReader.h"
#include "model/DateTime.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

RecordAnalysis::RecordAnalysis(RecordInfoPtr record, std::int64_t startFrame, std::int64_t endFrame,
                               ChainKind chainKind, Scheduler& scheduler, ChainFactory chainFactory)
    : record(std::move(record)), startFrame(startFrame), endFrame(endFrame), currentFrame(startFrame),
      scheduler(scheduler), lastReadTime(now())
{
    if (!this->record)
        throw std::invalid_argument("RecordAnalysis needs a record");
    // The rate sizes every meter's window and the channels the chains: a damaged list must size neither.
    if (const auto shape = recordShapeRefusal(this->record->freq, this->record->chs))
        throw std::invalid_argument("The record cannot be analysed: " +
                                    wavRefusalText(AppLocalizations::english(), *shape));
    source = RecordChannels(this->record->transducers);
    for (int j = 0; j < this->record->chs; ++j) {
        auto chain = chainFactory ? chainFactory(chainKind) : makeProcessingChain(chainKind);
        if (!chain)
            throw std::invalid_argument("RecordAnalysis: the chain factory made no chain");
        chains.push_back(std::move(chain));
    }
}

RecordAnalysis::~RecordAnalysis()
{
    if (timer)
        scheduler.cancel(*timer);
    if (reader)
        reader->closeWav();
}

std::string RecordAnalysis::channelUnitText(std::size_t channel) const
{
    return source.unitText(channel);
}

void RecordAnalysis::configureChains(const WavRecordReader* file)
{
    settings = &getAnalysisSettings();
    const PreferencesStore& prefs = getPreferences();
    converters.clear();
    resamplers.clear();
    bool applied = false;
    std::vector<JointFeed::Route> jointRoutes;
    std::vector<std::optional<std::string>> resampledUnits;
    for (std::size_t j = 0; j < chains.size(); ++j) {
        // As live: the vibration pages integrate or differentiate, the others never; a record keeps its rate.
        const CalculusType asked =
            chains[j]->kind() == ChainKind::Vibration ? settings->calcu : CalculusType::none;
        SignalRoute route =
            makeSignalRoute(channelUnitText(j), record->freq, record->freq, asked, settings->fftCalHp, prefs);
        applied = applied || route.calculusApplied;
        const bool resampled = route.resampler && route.resampler->hasContext();
        resampledUnits.push_back(resampled ? std::optional<std::string>(channelUnitText(j)) : std::nullopt);
        const double fullScale = file ? source.fullScaleValue(*file, j) : 0.0;
        jointRoutes.push_back({route.signal, 0.0, !route.resampler || resampled,
                               route.converter ? applyUnitConverter(*route.converter, fullScale) : fullScale});
        resamplers.push_back(std::move(route.resampler));
        converters.push_back(std::move(route.converter));
        chains[j]->configure(route.signal, *settings, prefs);
    }
    calculus = applied ? settings->calcu : CalculusType::none;
    if (joint.empty())
        return;
    // Only a vibration chain's route has a resampler here, and it was made for the settings' calculus.
    const std::vector<double> latencies =
        resamplerLatencies(resampledUnits, settings->calcu, settings->fftCalHp, record->freq, record->freq);
    for (std::size_t j = 0; j < jointRoutes.size(); ++j)
        jointRoutes[j].latency = latencies[j];
    joint.configure(jointRoutes, record->freq, currentFrame, *settings, prefs);
}

void RecordAnalysis::configureRecordAnalysis()
{
    if (running)
        return;
    // Without a replay under way, the file's header alone says how its channels read.
    source = RecordChannels(record->transducers);
    WavRecordReader file;
    if (file.openWav(resolveRecordPath(record->dataFile))) {
        source.take(file);
    }
    configureChains(file.isOpen() ? &file : nullptr);
    file.closeWav();
}

bool RecordAnalysis::startPlayback()
{
    if (running)
        return false;
    auto opened = std::make_unique<WavRecordReader>();
    const bool open = opened->openWav(resolveRecordPath(record->dataFile));
    source = RecordChannels(record->transducers);
    if (open) {
        source.take(*opened);
        reader = std::move(opened);
    }
    // After a pause the sound level meters read on over the replay, and the FFT frames go on where they stopped;
    // from the start frame they start again.
    const auto markResuming = [this](bool resuming) {
        for (auto& chain : chains)
            visitChain(*chain, Overloaded{[=](AcousticChain& acoustic) { acoustic.levelMeter.resuming = resuming; },
                                          [=](VibrationChain& vibration) { vibration.fft.resuming = resuming; },
                                          [](CalibrationChain&) {}, [](OtherChain) {}});
        joint.markResuming(resuming);
    };
    markResuming(currentFrame != startFrame);
    try {
        configureChains(open ? reader.get() : nullptr);
    } catch (...) {
        markResuming(false);
        throw;
    }
    markResuming(false);
    if (!open)
        return false;
    if (endFrame == -1)
        endFrame = reader->frameCount();
    lastReadTime = now();
    timer = scheduler.schedulePeriodic(tickPeriod, [this] { playbackTick(); });
    running = true;
    return true;
}

std::int64_t RecordAnalysis::sliceFrames() const
{
    // Below 8 Hz a tick's share truncates to 0 frames, and a replay that never advances never ends.
    return std::max<std::int64_t>(1, std::int64_t{record->freq} * tickPeriod.count() / 1000);
}

void RecordAnalysis::playbackTick()
{
    if (busy)
        return;
    busy = true;
    try {
        const auto tickTime = now();
        const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(tickTime - lastReadTime).count();
        if (waited / 1000 >= tickPeriod.count() && currentFrame < endFrame && reader) {
            std::int64_t count = sliceFrames();
            if (currentFrame + count > endFrame)
                count = endFrame - currentFrame;
            std::vector<std::vector<double>> buffers(chains.size(),
                                                     std::vector<double>(static_cast<std::size_t>(count), 0.0));
            reading = true;
            std::int64_t n = 0;
            try {
                n = source.read(*reader, buffers, currentFrame, count);
            } catch (...) {
                reading = false;
                throw;
            }
            reading = false;
            for (auto& buffer : buffers)
                buffer.resize(static_cast<std::size_t>(n));
            // The next read is due one period after this one was due, not after this tick came: a tick that
            // comes a little late must not make the next, punctual one look early and skip its slice. Never
            // more than half a period before now, so an extra tick right after a read still reads nothing.
            lastReadTime = std::max(lastReadTime + tickPeriod, tickTime - tickPeriod / 2);
            pushPlaybackBlock(buffers, n, blockTime());
            currentFrame += count;
            if (currentFrame >= endFrame) {
                if (onFinished)
                    onFinished();
                stopPlayback();
            }
        }
    } catch (const std::exception&) {
        // The next tick reads the same slice again.
    }
    busy = false;
}

void RecordAnalysis::pushPlaybackBlock(const std::vector<std::vector<double>>& buffers, std::int64_t count,
                                       const LocalDateTime& time)
{
    if (buffers.size() != chains.size())
        return;
    std::vector<double> routed;
    for (std::size_t j = 0; j < chains.size(); ++j) {
        const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, std::int64_t(buffers[j].size())));
        const std::span<const double> values(buffers[j].data(), n);
        routed.clear();
        pushRouted(j < resamplers.size() ? resamplers[j].get() : nullptr,
                   j < converters.size() && converters[j] ? &*converters[j] : nullptr, values, *chains[j], time,
                   joint.empty() ? nullptr : &routed);
        joint.take(j, routed);
    }
    joint.release(time);
}

LocalDateTime RecordAnalysis::blockTime() const
{
    const std::int64_t rate = record->freq > 0 ? record->freq : 1;
    return addMilliseconds(record->start, currentFrame * 1000 / rate);
}

void RecordAnalysis::stopPlayback()
{
    if (timer) {
        scheduler.cancel(*timer);
        timer.reset();
    }
    // One thread: no read is under way when a stop runs, so the file is never closed under one.
    if (reader) {
        reader->closeWav();
        reader.reset();
    }
    if (running) {
        for (auto& chain : chains)
            chain->reset();
        joint.reset();
    }
    // Rebuilt by the next start; what they still hold belongs to the slices before the stop.
    resamplers.clear();
    if (currentFrame >= endFrame)
        currentFrame = startFrame;
    running = false;
}

std::string fftCaption(const AppLocalizations& texts, const RecordAnalysis& analysis)
{
    if (!analysis.settings || analysis.settings->calcu == analysis.calculus)
        return fftCaption(texts, analysis.record->freq, analysis.record->format, analysis.settings);
    // The settings ask for a calculus the replay cannot apply to the record's units: the caption tells what
    // the values are.
    AnalysisSettings shown;
    copyAnalysisSettings(shown, *analysis.settings);
    shown.calcu = analysis.calculus;
    return fftCaption(texts, analysis.record->freq, analysis.record->format, &shown);
}

std::string cpbCaption(const AppLocalizations& texts, const RecordAnalysis& analysis)
{
    return cpbCaption(texts, analysis.record->freq, analysis.record->format, analysis.settings);
}

} // namespace sonvarex
