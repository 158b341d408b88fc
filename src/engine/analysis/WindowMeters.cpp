#include "engine/analysis/WindowMeters.h"

namespace sonvarex {

void WindowMeter::configure(const SignalInfo& newSignal, const AnalysisSettings& settings,
                            const PreferencesStore& preferences)
{
    signal = newSignal;
    settings_ = &settings;
    preferences_ = &preferences;
    valid = false;
    window.reset(static_cast<std::int64_t>(signal.sampleRate * settings.calLen));
    onConfigure();
}

void WindowMeter::push(const Samples& samples, std::int64_t count, const LocalDateTime&)
{
    if (!samples)
        return;
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(samples->size()));
    window.push(samples->data(), count);
    if (window.size() == 0)
        return;
    update();
    valid = true;
}

void WindowMeter::reset()
{
    window.clear();
    onReset();
}

const AnalysisSettings& WindowMeter::settings() const
{
    static const AnalysisSettings defaults;
    return settings_ ? *settings_ : defaults;
}

} // namespace sonvarex
