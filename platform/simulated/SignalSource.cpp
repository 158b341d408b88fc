#include "simulated/SignalSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "simulated/SignalFilters.h"

namespace sonvarex {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// The phase in cycles of a tone at frame n, split so that long runs keep their precision.
double cyclesAt(std::int64_t n, double frequency, int rate, double phaseDegrees)
{
    const std::int64_t seconds = n / rate;
    const std::int64_t rest = n % rate;
    const double cycles = std::fmod(static_cast<double>(seconds) * frequency, 1.0)
                          + static_cast<double>(rest) * frequency / rate + phaseDegrees / 360.0;
    return cycles - std::floor(cycles);
}

} // namespace

struct SignalGenerator::Filtered {
    std::vector<BandNoise> forces;
    std::vector<HammerPulses> hammers;
    std::optional<StructureFilter> structure;
};

SignalGenerator::SignalGenerator(InputSignal signal, int rate)
    : components(std::move(signal)), rate(std::max(rate, 1)), noises(components.size()), bursts(components.size()),
      filtered(components.size())
{
    const auto bandNoise = [&](const SignalComponent& force) {
        return BandNoise(force.rms, force.seed, force.low, force.high, this->rate);
    };
    for (std::size_t k = 0; k < components.size(); ++k) {
        const auto& c = components[k];
        noises[k].state = c.seed;
        if (c.kind == SignalComponent::Kind::force)
            filtered[k].forces.push_back(bandNoise(c));
        if (c.kind == SignalComponent::Kind::hammer)
            filtered[k].hammers.emplace_back(c, this->rate);
        if (c.kind == SignalComponent::Kind::response) {
            // The same force the force input delivers, from the same seed and frame 0 on.
            for (const auto& force : c.drive) {
                if (force.kind == SignalComponent::Kind::hammer)
                    filtered[k].hammers.emplace_back(force, this->rate);
                else
                    filtered[k].forces.push_back(bandNoise(force));
            }
            filtered[k].structure.emplace(c.modes, this->rate);
        }
        if (c.kind == SignalComponent::Kind::burst) {
            bursts[k].period = std::max<std::int64_t>(framesOf(c.period, this->rate), 1);
            bursts[k].duration = std::clamp<std::int64_t>(framesOf(c.duration, this->rate), 0, bursts[k].period);
            bursts[k].delay = std::max<std::int64_t>(framesOf(c.delay, this->rate), 0);
        }
    }
}

SignalGenerator::~SignalGenerator() = default;
SignalGenerator::SignalGenerator(SignalGenerator&&) noexcept = default;
SignalGenerator& SignalGenerator::operator=(SignalGenerator&&) noexcept = default;

void SignalGenerator::generate(std::int64_t frames, double* out)
{
    if (frames <= 0)
        return;
    std::fill(out, out + frames, 0.0);
    for (std::size_t k = 0; k < components.size(); ++k) {
        const auto& c = components[k];
        switch (c.kind) {
        case SignalComponent::Kind::sine:
            addSine(c, frames, out);
            break;
        case SignalComponent::Kind::noise:
            addNoise(c, noises[k], frames, out);
            break;
        case SignalComponent::Kind::burst:
            addBurst(c, bursts[k], frames, out);
            break;
        case SignalComponent::Kind::force:
        case SignalComponent::Kind::hammer:
        case SignalComponent::Kind::response:
            addFiltered(c, filtered[k], frames, out);
            break;
        case SignalComponent::Kind::silence:
            break;
        }
    }
    next += frames;
}

void SignalGenerator::addSine(const SignalComponent& sine, std::int64_t frames, double* out) const
{
    // A rotating phasor, re-anchored at every block from the exact phase of its first frame.
    const double angle = twoPi * cyclesAt(next, sine.frequency, rate, sine.phase);
    const double step = twoPi * sine.frequency / rate;
    double re = std::cos(angle);
    double im = std::sin(angle);
    const double stepRe = std::cos(step);
    const double stepIm = std::sin(step);
    for (std::int64_t i = 0; i < frames; ++i) {
        out[i] += sine.amplitude * im;
        const double r = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = r;
    }
}

void SignalGenerator::addNoise(const SignalComponent& noise, Noise& state, std::int64_t frames, double* out) const
{
    const double scale = noise.rms * std::sqrt(3.0) / 65536.0;
    for (std::int64_t i = 0; i < frames; ++i)
        out[i] += whiteNoise(state.state, scale);
}

void SignalGenerator::addBurst(const SignalComponent& burst, const Burst& frames, std::int64_t count,
                               double* out) const
{
    if (frames.duration == 0)
        return;
    const bool tone = burst.amplitude != 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t n = next + i;
        if (n < frames.delay)
            continue;
        const std::int64_t sinceOnset = (n - frames.delay) % frames.period;
        if (sinceOnset >= frames.duration)
            continue;
        double v = burst.level;
        if (tone)
            v += burst.amplitude * std::sin(twoPi * cyclesAt(sinceOnset, burst.frequency, rate, burst.phase));
        out[i] += v;
    }
}

void SignalGenerator::addFiltered(const SignalComponent& component, Filtered& filters, std::int64_t frames,
                                  double* out) const
{
    for (std::int64_t i = 0; i < frames; ++i) {
        double force = 0.0;
        for (auto& noise : filters.forces)
            force += noise.next();
        for (const auto& hammer : filters.hammers)
            force += hammer.at(next + i);
        const double value = filters.structure ? filters.structure->process(force) : force;
        out[i] += component.sensitivity * value;
    }
}

} // namespace sonvarex
