#pragma once
// The signal of one simulated input in physical units: a sum of sines, white noise, silence and repeated
// bursts, generated sample by sample from a 64-bit frame position so that block sizes never change it.

#include <cstdint>
#include <vector>

namespace sonvarex {

struct SignalComponent {
    enum class Kind { sine, noise, silence, burst };

    Kind kind = Kind::silence;
    // sine, and the tone of a burst: peak amplitude, frequency in Hz, phase in degrees at time 0
    // (for a burst, at each onset)
    double amplitude = 0.0;
    double frequency = 0.0;
    double phase = 0.0;
    // noise: white and near-Gaussian (within 3.46 rms), with this rms; the same sequence for the same seed
    double rms = 0.0;
    std::uint64_t seed = 0;
    // burst: on for duration seconds every period seconds from delay seconds on; while on, the value is
    // level plus the tone
    double level = 0.0;
    double period = 0.0;
    double duration = 0.0;
    double delay = 0.0;

    bool operator==(const SignalComponent&) const = default;
};

using InputSignal = std::vector<SignalComponent>;

// One input's signal at one sample rate, from frame 0 on.
class SignalGenerator {
public:
    SignalGenerator(InputSignal signal, int rate);

    // Writes the next frames values into out and moves on.
    void generate(std::int64_t frames, double* out);
    std::int64_t position() const { return next; }

private:
    struct Noise {
        std::uint64_t state = 0;
    };
    struct Burst {
        std::int64_t period = 1;
        std::int64_t duration = 0;
        std::int64_t delay = 0;
    };

    void addSine(const SignalComponent& sine, std::int64_t frames, double* out) const;
    void addNoise(const SignalComponent& noise, Noise& state, std::int64_t frames, double* out) const;
    void addBurst(const SignalComponent& burst, const Burst& frames, std::int64_t count, double* out) const;

    InputSignal components;
    int rate;
    std::int64_t next = 0;
    std::vector<Noise> noises;  // one per component, used by noise components
    std::vector<Burst> bursts;  // one per component, used by burst components
};

} // namespace sonvarex
