#include "engine/record/RecordSpectrogramJob.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

#include "engine/analysis/LevelMeters.h"
#include "engine/analysis/SampleDecoder.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

struct RecordSpectrogramJob::Input {
    // A chain of the FFT alone: the spectrogram needs no other analyser of the input.
    class Chain : public ProcessingChain {
    public:
        Chain() : ProcessingChain(ChainKind::Vibration), fft(add<FftAnalyzer>()) {}
        FftAnalyzer& fft;
    };
    SignalRoute route;
    Chain chain;
};

RecordSpectrogramJob::~RecordSpectrogramJob() = default;

std::string spectrogramFailureCause(const AppLocalizations& l, const RecordSpectrogramJob& job)
{
    return recordJobFailureCause(l, job.refusal, job.message);
}

RecordSpectrogramJob::RecordSpectrogramJob(int columns, SpectrogramRows rows) : maxColumns(columns), rows(rows)
{
    if (columns < 1)
        throw std::invalid_argument("A spectrogram needs one column at least.");
}

bool RecordSpectrogramJob::start(const std::filesystem::path& wavPath, const RecordInfo& record,
                                 const AnalysisSettings& settings, const PreferencesStore& preferences)
{
    running = false;
    progress = 0.0;
    result_ = {};
    refusal = {};
    status = SpectrogramJobStatus::Running;
    reader = std::make_unique<WavRecordReader>();
    if (!reader->openWav(wavPath)) {
        refusal = reader->refusal();
        const std::u8string path = wavPath.u8string();
        finish(SpectrogramJobStatus::Failed, "Cannot read the record \"" + std::string(path.begin(), path.end()) + "\".");
        return false;
    }
    channels = RecordChannels(record.transducers);
    channels.take(*reader);
    const auto count = static_cast<std::size_t>(reader->channels);

    AnalysisSettings own;
    copyAnalysisSettings(own, settings);
    // The whole record, frame after frame: no trigger decides where a frame lies, and no look-back is needed.
    own.trigger = std::make_shared<FreeRunTrigger>();
    own.fftMaxBack = 0.0;
    inputs.clear();
    levels.clear();
    try {
        for (std::size_t j = 0; j < count; ++j) {
            auto input = std::make_unique<Input>();
            input->route = makeSignalRoute(channels.unitText(j), reader->sampleRate, reader->sampleRate, own.calcu,
                                           own.fftCalHp, preferences);
            input->chain.configure(input->route.signal, own, preferences);
            input->chain.fft.spectrumListener = [this, j](const SpectrumResultPtr& frame) { addFrame(j, *frame); };
            levels.push_back(spectrumLevel(input->route.signal.unit, input->chain.fft.settings.fftSpecUnit, preferences));
            inputs.push_back(std::move(input));
        }
    } catch (const std::exception& e) {
        finish(SpectrogramJobStatus::Failed, e.what());
        return false;
    }

    frames = reader->frameCount();
    const std::int64_t n = inputs.empty() ? 0 : inputs.front()->chain.fft.frameLength();
    spectra = n > 0 ? frames / n : 0;
    building = {};
    building.rows = rows.count;
    building.columns = static_cast<int>(std::min<std::int64_t>(maxColumns, spectra));
    building.framesPerColumn = building.columns > 0 ? (spectra + building.columns - 1) / building.columns : 0;
    building.frameSeconds = static_cast<double>(n) / reader->sampleRate;
    building.seconds = static_cast<double>(spectra) * building.frameSeconds;
    building.levels.assign(count, std::vector<float>(static_cast<std::size_t>(building.columns) * rows.count,
                                                      -std::numeric_limits<float>::infinity()));
    framesDone.assign(count, 0);
    block.assign(count, std::vector<double>(static_cast<std::size_t>(std::min(blockFrames, frames))));
    reduced.assign(static_cast<std::size_t>(rows.count), 0.0f);
    plan.reset();
    done = 0;
    running = true;
    if (spectra == 0)
        finish(SpectrogramJobStatus::Done);
    return true;
}

void RecordSpectrogramJob::addFrame(std::size_t input, const SpectrumResult& frame)
{
    const std::int64_t k = framesDone[input]++;
    if (k >= spectra || frame.xUnit != "Hz")
        return;
    // Frame k of F goes to column floor(k C / F): the columns share the frames as evenly as whole frames allow.
    const auto column = static_cast<std::size_t>(k * building.columns / spectra);
    if (!plan || !plan->fits(frame.x))
        plan.emplace(rows, frame.x);
    plan->reduce(frame.y, levels[input], reduced);
    float* cells = building.levels[input].data() + column * static_cast<std::size_t>(rows.count);
    for (std::size_t r = 0; r < reduced.size(); ++r)
        cells[r] = std::max(cells[r], reduced[r]);
}

double RecordSpectrogramJob::step()
{
    if (finished())
        return progress;
    if (!running) {
        finish(SpectrogramJobStatus::Cancelled);
        return progress;
    }
    try {
        const std::int64_t count = channels.read(*reader, block, done, std::min(blockFrames, frames - done));
        if (count <= 0) {
            refusal = WavRefusal{WavProblem::truncated, 0, {}, 0};
            finish(SpectrogramJobStatus::Failed, "The record's file ended before its frames did.");
            return progress;
        }
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            Input& input = *inputs[j];
            const std::span<const double> values(block[j].data(), static_cast<std::size_t>(count));
            pushRouted(input.route.resampler.get(),
                       input.route.converter ? &*input.route.converter : nullptr, values, input.chain, {});
        }
        done += count;
    } catch (const std::exception& e) {
        finish(SpectrogramJobStatus::Failed, e.what());
        return progress;
    }
    progress = static_cast<double>(done) / static_cast<double>(frames);
    if (done >= frames)
        finish(SpectrogramJobStatus::Done);
    return progress;
}

std::int64_t RecordSpectrogramJob::heldValues() const
{
    std::int64_t values = 0;
    for (const auto& cells : building.levels)
        values += static_cast<std::int64_t>(cells.size());
    for (const auto& buffer : block)
        values += static_cast<std::int64_t>(buffer.size());
    for (const auto& input : inputs)
        values += std::max(input->chain.fft.history.capacity, input->chain.fft.history.held);
    return values;
}

void RecordSpectrogramJob::finish(SpectrogramJobStatus end, std::string why)
{
    status = end;
    running = false;
    message = std::move(why);
    if (reader) {
        reader->closeWav();
        reader.reset();
    }
    inputs.clear();
    block.clear();
    if (end == SpectrogramJobStatus::Done) {
        progress = 1.0;
        result_ = std::move(building);
    }
    building = {};
}

} // namespace sonvarex
