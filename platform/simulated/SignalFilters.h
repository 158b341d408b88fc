#pragma once
// The filters behind the simulated signals: the near-Gaussian white noise they all start from, band-limited
// noise, a hammer's pulses, and a modal structure's acceleration from its force. Only the simulated devices' own
// sources include this header: its sections are the numerics library's, which the layers above do not see.

#include <complex>
#include <cstdint>
#include <vector>

#include "Biquad.h"
#include "simulated/ModalStructure.h"
#include "simulated/SignalSource.h"

namespace sonvarex {

// The nearest whole number of frames to seconds at the rate.
std::int64_t framesOf(double seconds, int rate);

// The next value of the white noise of state: near-Gaussian (within 3.46 rms), rms / 1.0 for
// scale = rms sqrt(3) / 65536.
double whiteNoise(std::uint64_t& state, double scale);

// White noise through order-4 Butterworth edges at low and high Hz (24 dB per octave outside), scaled so
// that its rms is rms; the same sequence for the same seed.
class BandNoise {
public:
    BandNoise(double rms, std::uint64_t seed, double low, double high, int rate);
    double next() { return edges.process(whiteNoise(state, scale)); }

private:
    std::uint64_t state;
    double scale = 0.0;
    quorvix::BiquadCascade edges;
};

// The force in N of a hammer component (before its sensitivity) at any frame: a function of the frame
// alone, so that block sizes and runs past 2^31 frames never change it, and the response it drives reads
// the same force.
class HammerPulses {
public:
    HammerPulses(const SignalComponent& hammer, int rate);
    double at(std::int64_t frame) const;
    // The peak in N of the hit counted from 0.
    double hitPeak(std::int64_t hit) const;

private:
    double peak;
    double spread;
    std::uint64_t seed;
    double duration;
    std::int64_t period;
    std::int64_t delay;
    int doubleEvery;
    double doubleAfter;
    double doublePeak;
    int rate;
};

// The acceleration in m/s^2 of a structure at the driving point from the force in N, one section per mode.
class StructureFilter {
public:
    StructureFilter(const std::vector<StructureMode>& modes, int rate);
    double process(double force)
    {
        double sum = 0.0;
        for (auto& mode : modes)
            sum += mode.process(force);
        return sum;
    }
    // The filter's own accelerance in (m/s^2)/N at the frequency.
    std::complex<double> response(double frequency) const;

private:
    std::vector<quorvix::Biquad> modes;
    int rate;
};

} // namespace sonvarex
