#include "engine/record/RecordLevelJob.h"

#include <algorithm>
#include <exception>

#include "engine/analysis/IntegratingSoundLevelMeter.h"
#include "engine/analysis/SignalRoute.h"
#include "model/AnalysisSettings.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

struct RecordLevelJob::Input {
    // A chain of the meter alone: the readouts need no other analyser of the input.
    class Chain : public ProcessingChain {
    public:
        Chain() : ProcessingChain(ChainKind::Acoustic), meter(add<IntegratingSoundLevelMeter>()) {}
        IntegratingSoundLevelMeter& meter;
    };
    SignalRoute route;
    Chain chain;
};

bool readsAsSound(const std::string& channelUnit)
{
    if (shownUnit(channelUnit) == fullScaleUnit)
        return true;
    const auto known = unitByName(unitRegistry(), channelUnit);
    return known && known->quantity == "pressure";
}

std::string recordLevelFailureCause(const AppLocalizations& l, const RecordLevelJob& job)
{
    return recordJobFailureCause(l, job.refusal, job.message);
}

RecordLevelJob::RecordLevelJob() = default;
RecordLevelJob::~RecordLevelJob() = default;

bool RecordLevelJob::start(const std::filesystem::path& wavPath, const RecordInfo& record,
                           const PreferencesStore& preferences)
{
    running = false;
    progress = 0.0;
    result_.clear();
    refusal = {};
    message.clear();
    status = RecordLevelStatus::Running;
    reader = std::make_unique<WavRecordReader>();
    if (!reader->openWav(wavPath)) {
        refusal = reader->refusal();
        const std::u8string path = wavPath.u8string();
        finish(RecordLevelStatus::Failed, "Cannot read the record \"" + std::string(path.begin(), path.end()) + "\".");
        return false;
    }
    channels = RecordChannels(record.transducers);
    channels.take(*reader);
    const auto count = static_cast<std::size_t>(reader->channels);

    AnalysisSettings own;
    own.cpbWeight = weighting;
    inputs.clear();
    try {
        for (std::size_t j = 0; j < count; ++j) {
            const std::string unit = channels.unitText(j);
            if (!readsAsSound(unit)) {
                inputs.push_back(nullptr);
                continue;
            }
            auto input = std::make_unique<Input>();
            // As the replay's acoustic pages take it: the record's rate, never integrated.
            input->route = makeSignalRoute(unit, reader->sampleRate, reader->sampleRate, CalculusType::none,
                                           HighPassFilter::none, preferences);
            input->chain.configure(input->route.signal, own, preferences);
            inputs.push_back(std::move(input));
        }
    } catch (const std::exception& e) {
        finish(RecordLevelStatus::Failed, e.what());
        return false;
    }
    frames = reader->frameCount();
    block.assign(count, std::vector<double>(static_cast<std::size_t>(std::min(blockFrames, frames))));
    done = 0;
    running = true;
    if (frames == 0 || std::none_of(inputs.begin(), inputs.end(), [](const auto& input) { return input != nullptr; }))
        finish(RecordLevelStatus::Done);
    return true;
}

double RecordLevelJob::step()
{
    if (finished())
        return progress;
    if (!running) {
        finish(RecordLevelStatus::Cancelled);
        return progress;
    }
    try {
        const std::int64_t count = channels.read(*reader, block, done, std::min(blockFrames, frames - done));
        if (count <= 0) {
            refusal = WavRefusal{WavProblem::truncated, 0, {}, 0};
            finish(RecordLevelStatus::Failed, "The record's file ended before its frames did.");
            return progress;
        }
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            if (!inputs[j])
                continue;
            Input& input = *inputs[j];
            const std::span<const double> values(block[j].data(), static_cast<std::size_t>(count));
            pushRouted(input.route.resampler.get(), input.route.converter ? &*input.route.converter : nullptr,
                       values, input.chain, {});
        }
        done += count;
    } catch (const std::exception& e) {
        finish(RecordLevelStatus::Failed, e.what());
        return progress;
    }
    progress = static_cast<double>(done) / static_cast<double>(frames);
    if (done >= frames)
        finish(RecordLevelStatus::Done);
    return progress;
}

std::int64_t RecordLevelJob::heldValues() const
{
    std::int64_t values = 0;
    for (const auto& buffer : block)
        values += static_cast<std::int64_t>(buffer.capacity());
    return values;
}

void RecordLevelJob::finish(RecordLevelStatus end, std::string why)
{
    status = end;
    running = false;
    message = std::move(why);
    if (reader) {
        reader->closeWav();
        reader.reset();
    }
    if (end == RecordLevelStatus::Done) {
        progress = 1.0;
        result_.assign(inputs.size(), std::nullopt);
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            if (!inputs[j] || !inputs[j]->chain.meter.valid)
                continue;
            const IntegratingSoundLevelMeter& meter = inputs[j]->chain.meter;
            result_[j] = RecordSoundLevels{meter.equivalentLevel, meter.fastMax, meter.slowMax, meter.peakLevel,
                                           meter.letter, meter.label, meter.peakLabel};
        }
    }
    inputs.clear();
    block.clear();
}

} // namespace sonvarex
