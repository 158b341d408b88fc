#include "engine/analysis/TriggerEvaluation.h"

#include <algorithm>

#include "model/NumberText.h"

namespace sonvarex {

std::vector<std::int64_t> triggerPositions(Trigger& trigger, std::span<const double> samples, std::int64_t count,
                                           std::int64_t base, int rate)
{
    switch (trigger.kind()) {
    case TriggerType::freeRun:
        return freeRunPositions(static_cast<FreeRunTrigger&>(trigger), base + count);
    case TriggerType::slope:
        return slopeCrossings(static_cast<SlopeTrigger&>(trigger), samples, count, base, rate);
    case TriggerType::none:
        break;
    }
    return {};
}

std::vector<std::int64_t> slopeCrossings(SlopeTrigger& trigger, std::span<const double> samples,
                                         std::int64_t count, std::int64_t base, int rate)
{
    std::vector<std::int64_t> positions;
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(samples.size()));
    const std::int64_t samplesPerSecond = rate;
    const std::int64_t delaySamples = samplesPerSecond * trigger.delay / 1000;
    const std::int64_t holdOff = std::max(samplesPerSecond * trigger.holding / 1000, samplesPerSecond / 10);
    const bool positive = trigger.slope == SlopeType::Positive;
    const double armBelow = trigger.threshold - trigger.hysteresis;
    const double armAbove = trigger.threshold + trigger.hysteresis;
    // Jump straight past the hold-off instead of testing each held-off sample.
    std::int64_t j = std::max<std::int64_t>(0, trigger.nextSample - base + 1);
    for (; j < n; ++j) {
        const double s = samples[static_cast<std::size_t>(j)];
        if (!trigger.armed) {
            // Comparisons with NaN are false: it neither arms nor fires.
            trigger.armed = positive ? s < armBelow : s > armAbove;
            continue;
        }
        if (positive ? s >= trigger.threshold : s <= trigger.threshold) {
            const std::int64_t e = base + j;
            positions.push_back(e + delaySamples);
            trigger.armed = false;
            trigger.nextSample = e + holdOff;
            j = std::max(j, trigger.nextSample - base);
        }
    }
    return positions;
}

std::vector<std::int64_t> freeRunPositions(FreeRunTrigger& trigger, std::int64_t end)
{
    std::vector<std::int64_t> positions;
    const std::int64_t step = trigger.step;
    if (step <= 0)
        return positions;
    while (end >= trigger.nextPosition + step) {
        positions.push_back(trigger.nextPosition);
        trigger.nextPosition += step;
    }
    return positions;
}

std::string triggerDescription(const SlopeTrigger& trigger, const AppLocalizations& localizations)
{
    const auto word = [&](std::string_view english, std::string_view chinese) {
        return std::string(localized(localizations, english, chinese));
    };
    std::string text = trigger.slope == SlopeType::Positive ? word("Positive Slope", "上升沿")
                                                            : word("Negative Slope", "下降沿");
    text += ", " + word("Threshold", "阈值") + ": " + realText(trigger.threshold);
    text += ", " + word("Hysteresis", "迟滞") + ": " + realText(trigger.hysteresis);
    text += ", " + word("Delay", "延迟") + ": " + std::to_string(trigger.delay) + " ms";
    text += ", " + word("Holding", "保持") + ": " + std::to_string(trigger.holding) + " ms";
    return text;
}

} // namespace sonvarex
