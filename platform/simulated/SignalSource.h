#pragma once
// The signal of one simulated input in physical units: a sum of sines, white noise, silence, repeated
// bursts, a shaker's band-limited force or a hammer's pulses and a structure's response to them, generated
// sample by sample from a 64-bit frame position so that block sizes never change it.

#include <cstdint>
#include <vector>

#include "simulated/ModalStructure.h"

namespace sonvarex {

struct SignalComponent {
    enum class Kind { sine, noise, silence, burst, force, response, hammer };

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
    // force: band-limited noise in N (rms and seed as for noise) between low and high Hz, read through
    // sensitivity input units per N
    double low = 0.0;
    double high = 0.0;
    double sensitivity = 1.0;
    // hammer: half-sine pulses in N of duration seconds, one hit every period seconds from delay seconds on, each
    // of peak N times 1 + spread u with u uniform in -1 to 1 (one per hit, from seed); every doubleEvery-th hit
    // (0: none) has a second pulse doubleAfter seconds after its onset, of doublePeak times its peak; read
    // through sensitivity input units per N
    double peak = 0.0;
    double spread = 0.0;
    int doubleEvery = 0;
    double doubleAfter = 0.0;
    double doublePeak = 0.0;
    // response: the acceleration in m/s^2, read through sensitivity input units per m/s^2, of a structure of
    // these modes driven by the force and hammer components of input forceInput (counted from 1); drive holds
    // copies of them, made when the device is read
    std::vector<StructureMode> modes{};
    int forceInput = 0;
    std::vector<SignalComponent> drive{};

    bool operator==(const SignalComponent&) const = default;
};

using InputSignal = std::vector<SignalComponent>;

// One input's signal at one sample rate, from frame 0 on.
class SignalGenerator {
public:
    SignalGenerator(InputSignal signal, int rate);
    ~SignalGenerator();
    SignalGenerator(SignalGenerator&&) noexcept;
    SignalGenerator& operator=(SignalGenerator&&) noexcept;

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
    // The band-limited noises and hammer pulses of a force or hammer, or of a response's drive, and the
    // structure of a response.
    struct Filtered;
    void addFiltered(const SignalComponent& component, Filtered& filters, std::int64_t frames, double* out) const;

    InputSignal components;
    int rate;
    std::int64_t next = 0;
    std::vector<Noise> noises;  // one per component, used by noise components
    std::vector<Burst> bursts;  // one per component, used by burst components
    std::vector<Filtered> filtered; // one per component, used by force, hammer and response components
};

} // namespace sonvarex
