#include "engine/analysis/SignalRoute.h"

#include "engine/analysis/SampleDecoder.h"
#include "model/Sensor.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

SignalRoute makeSignalRoute(const std::string& unit, int inputRate, int outputRate, CalculusType calculus,
                            HighPassFilter highPass, const PreferencesStore& preferences)
{
    SignalRoute route;
    route.signal = SignalInfo{outputRate, unit};
    if (outputRate != inputRate || calculus != CalculusType::none) {
        route.resampler = std::make_unique<ResamplerContext>();
        route.resampler->createResampler(unit, calculus, highPass, inputRate, outputRate);
        if (route.resampler->hasContext()) {
            route.signal.unit = route.resampler->resamplerOutputUnit();
            route.signal.sampleRate = static_cast<int>(route.resampler->resamplerOutputRate());
            route.calculusApplied = route.signal.unit != unit;
        }
    }
    const auto known = unitByName(unitRegistry(), route.signal.unit);
    const std::string shown = known ? preferences.displayUnitFor(known->quantity) : route.signal.unit;
    if (shown != route.signal.unit) {
        route.converter = findUnitConverter(route.signal.unit, shown);
        if (route.converter)
            route.signal.unit = shown;
    }
    // Every view reads its unit here: values without one are relative to full scale.
    route.signal.unit = shownUnit(route.signal.unit);
    return route;
}

std::int64_t pushResampled(ResamplerContext& resampler, const UnitConverter* shown, std::span<const double> values,
                           ProcessingChain& chain, const LocalDateTime& time, std::vector<double>* kept)
{
    const FastUnitConverter converter = shown ? FastUnitConverter(*shown) : FastUnitConverter();
    resampler.feedResampler(values);
    std::int64_t delivered = 0;
    auto& queue = resampler.outputQueue();
    while (!queue.empty()) {
        std::vector<double> block = std::move(queue.front());
        queue.pop_front();
        if (shown)
            converter.applyInPlace(block);
        if (kept)
            kept->insert(kept->end(), block.begin(), block.end());
        const auto length = static_cast<std::int64_t>(block.size());
        delivered += length;
        chain.push(std::make_shared<const std::vector<double>>(std::move(block)), length, time);
    }
    return delivered;
}

void pushRouted(ResamplerContext* resampler, const UnitConverter* shown, std::span<const double> values,
                ProcessingChain& chain, const LocalDateTime& time, std::vector<double>* kept)
{
    if (resampler) {
        pushResampled(*resampler, shown, values, chain, time, kept);
        return;
    }
    auto converted = std::make_shared<std::vector<double>>(values.begin(), values.end());
    if (shown)
        FastUnitConverter(*shown).applyInPlace(*converted);
    if (kept)
        kept->insert(kept->end(), converted->begin(), converted->end());
    chain.push(std::move(converted), static_cast<std::int64_t>(values.size()), time);
}

} // namespace sonvarex
