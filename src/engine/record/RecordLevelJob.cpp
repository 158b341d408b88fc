#include "engine/record/RecordLevelJob.h"

#include <algorithm>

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
RecordLevelJob::~RecordLevelJob()
{
    stopWorkers();
}

bool RecordLevelJob::start(const std::filesystem::path& wavPath, const RecordInfo& record,
                           const PreferencesStore& preferences)
{
    result_.clear();
    return open(wavPath, record, [&] {
        AnalysisSettings own;
        own.cpbWeight = weighting;
        inputs.clear();
        for (std::size_t j = 0; j < static_cast<std::size_t>(file().channels); ++j) {
            const std::string unit = channels().unitText(j);
            if (!readsAsSound(unit)) {
                inputs.push_back(nullptr);
                continue;
            }
            auto input = std::make_unique<Input>();
            // As the replay's acoustic pages take it: the record's rate, never integrated.
            input->route = makeSignalRoute(unit, file().sampleRate, file().sampleRate, CalculusType::none,
                                           HighPassFilter::none, preferences);
            input->chain.configure(input->route.signal, own, preferences);
            inputs.push_back(std::move(input));
        }
        return std::any_of(inputs.begin(), inputs.end(), [](const auto& input) { return input != nullptr; });
    });
}

RecordBlockWalk::RoutedInput RecordLevelJob::input(std::size_t channel)
{
    if (channel >= inputs.size() || !inputs[channel])
        return {};
    return {&inputs[channel]->route, &inputs[channel]->chain};
}

void RecordLevelJob::ended(RecordJobStatus outcome)
{
    if (outcome == RecordJobStatus::Done) {
        result_.assign(inputs.size(), std::nullopt);
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            if (!inputs[j])
                continue;
            inputs[j]->chain.reset(); // a record shorter than the meter's settling stretch is read too
            if (!inputs[j]->chain.meter.valid)
                continue;
            const IntegratingSoundLevelMeter& meter = inputs[j]->chain.meter;
            result_[j] = RecordSoundLevels{meter.equivalentLevel, meter.fastMax, meter.slowMax, meter.peakLevel,
                                           meter.letter, meter.label, meter.peakLabel};
        }
    }
    inputs.clear();
}

std::string RecordLevelJob::failureCause(const AppLocalizations& l) const
{
    return recordLevelFailureCause(l, *this);
}

} // namespace sonvarex
