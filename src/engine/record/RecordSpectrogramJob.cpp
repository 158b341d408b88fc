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
    Subscription feed; // the FFT frames into the job's columns
};

RecordSpectrogramJob::~RecordSpectrogramJob() = default;

std::string spectrogramFailureCause(const AppLocalizations& l, const RecordSpectrogramJob& job)
{
    // The message is the console's, in English: the page says in its own language what failed.
    if (job.refusal.problem == WavProblem::none)
        return std::string(localized(l, "its spectra could not be computed", "无法计算其频谱"));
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
        // A spectrogram shows each frame as it is, never an average of frames.
        own.avgMode = AverageMode::Linear;
        own.avgNum = 1;
        inputs.clear();
        levels.clear();
        building = {};
        for (std::size_t j = 0; j < count; ++j) {
            auto input = std::make_unique<Input>();
            input->route = makeSignalRoute(channels().unitText(j), file().sampleRate, file().sampleRate, own.calcu,
                                           own.fftCalHp, preferences);
            input->chain.configure(input->route.signal, own, preferences);
            input->feed =
                input->chain.fft.frames.subscribe([this, j](const SpectrumResult& frame) { addFrame(j, frame); });
            levels.push_back(spectrumLevel(input->route.signal.unit, input->chain.fft.settings.fftSpecUnit, preferences));
            building.units.push_back(input->route.signal.unit);
            building.spectrumUnit = input->chain.fft.settings.fftSpecUnit;
            inputs.push_back(std::move(input));
        }

        const std::int64_t n = inputs.empty() ? 0 : inputs.front()->chain.fft.frameLength();
        // The last frame takes the record's last samples and zeros after them.
        spectra = n > 0 ? (frames() + n - 1) / n : 0;
        building.rows = rows.count;
        building.columns = static_cast<int>(std::min<std::int64_t>(maxColumns, spectra));
        building.framesPerColumn = building.columns > 0 ? (spectra + building.columns - 1) / building.columns : 0;
        building.frameSeconds = static_cast<double>(n) / file().sampleRate;
        building.seconds = static_cast<double>(frames()) / file().sampleRate;
        building.columnSeconds =
            building.columns > 0 ? static_cast<double>(spectra) * building.frameSeconds / building.columns : 0.0;
        building.levels.assign(count, std::vector<float>(static_cast<std::size_t>(building.columns) * rows.count,
                                                          -std::numeric_limits<float>::infinity()));
        framesDone.assign(count, 0);
        openColumn.assign(count, -1);
        columnPeaks.assign(count, {});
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
    const std::int64_t column = k * building.columns / spectra;
    auto& peaks = columnPeaks[input];
    if (column != openColumn[input] || peaks.size() != frame.y.size()) {
        closeColumn(input);
        openColumn[input] = column;
        // Below any value: a line no frame has a value of stays without a level.
        peaks.assign(frame.y.size(), -1.0);
        if (lineFrequencies != frame.x)
            lineFrequencies = frame.x;
    }
    for (std::size_t j = 0; j < peaks.size(); ++j)
        peaks[j] = std::max(peaks[j], frame.y[j]);
}

void RecordSpectrogramJob::closeColumn(std::size_t input)
{
    const std::int64_t column = openColumn[input];
    auto& peaks = columnPeaks[input];
    if (column < 0 || column >= building.columns || peaks.empty())
        return;
    if (!plan || !plan->fits(lineFrequencies))
        plan.emplace(rows, lineFrequencies);
    float* cells = building.levels[input].data() + static_cast<std::size_t>(column) * static_cast<std::size_t>(rows.count);
    plan->reduce(peaks, levels[input], std::span<float>(cells, static_cast<std::size_t>(rows.count)));
    openColumn[input] = -1;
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
    for (const auto& peaks : columnPeaks)
        values += static_cast<std::int64_t>(peaks.size());
    return values;
}

void RecordSpectrogramJob::ended(RecordJobStatus outcome)
{
    if (outcome == RecordJobStatus::Done) {
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            inputs[j]->chain.fft.finishStream();
            closeColumn(j);
        }
    }
    inputs.clear();
    columnPeaks.clear();
    if (outcome == RecordJobStatus::Done)
        result_ = std::move(building);
    building = {};
}

std::string RecordSpectrogramJob::failureCause(const AppLocalizations& l) const
{
    return spectrogramFailureCause(l, *this);
}

} // namespace sonvarex
