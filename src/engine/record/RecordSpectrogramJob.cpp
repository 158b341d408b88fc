#include "engine/record/RecordSpectrogramJob.h"

#include <algorithm>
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
    result_ = {};
    return open(wavPath, record, [&] {
        const auto count = static_cast<std::size_t>(file().channels);
        AnalysisSettings own;
        copyAnalysisSettings(own, settings);
        // The whole record, frame after frame: no trigger decides where a frame lies, and no look-back is needed.
        own.trigger = std::make_shared<FreeRunTrigger>();
        own.fftMaxBack = 0.0;
        inputs.clear();
        levels.clear();
        for (std::size_t j = 0; j < count; ++j) {
            auto input = std::make_unique<Input>();
            input->route = makeSignalRoute(channels().unitText(j), file().sampleRate, file().sampleRate, own.calcu,
                                           own.fftCalHp, preferences);
            input->chain.configure(input->route.signal, own, preferences);
            input->chain.fft.spectrumListener = [this, j](const SpectrumResultPtr& frame) { addFrame(j, *frame); };
            levels.push_back(spectrumLevel(input->route.signal.unit, input->chain.fft.settings.fftSpecUnit, preferences));
            inputs.push_back(std::move(input));
        }

        const std::int64_t n = inputs.empty() ? 0 : inputs.front()->chain.fft.frameLength();
        spectra = n > 0 ? frames() / n : 0;
        building = {};
        building.rows = rows.count;
        building.columns = static_cast<int>(std::min<std::int64_t>(maxColumns, spectra));
        building.framesPerColumn = building.columns > 0 ? (spectra + building.columns - 1) / building.columns : 0;
        building.frameSeconds = static_cast<double>(n) / file().sampleRate;
        building.seconds = static_cast<double>(spectra) * building.frameSeconds;
        building.levels.assign(count, std::vector<float>(static_cast<std::size_t>(building.columns) * rows.count,
                                                          -std::numeric_limits<float>::infinity()));
        framesDone.assign(count, 0);
        reduced.assign(static_cast<std::size_t>(rows.count), 0.0f);
        plan.reset();
        return spectra > 0;
    });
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

RecordBlockWalk::RoutedInput RecordSpectrogramJob::input(std::size_t channel)
{
    if (channel >= inputs.size())
        return {};
    return {&inputs[channel]->route, &inputs[channel]->chain};
}

std::int64_t RecordSpectrogramJob::heldValues() const
{
    std::int64_t values = 0;
    for (const auto& cells : building.levels)
        values += static_cast<std::int64_t>(cells.size());
    values += blockValues();
    for (const auto& input : inputs)
        values += std::max(input->chain.fft.history.capacity, input->chain.fft.history.held);
    return values;
}

void RecordSpectrogramJob::ended(RecordJobStatus outcome)
{
    inputs.clear();
    if (outcome == RecordJobStatus::Done)
        result_ = std::move(building);
    building = {};
}

} // namespace sonvarex
