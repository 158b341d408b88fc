#pragma once
// The live analysis of a calibration run: a calibration chain per input, each with a stability tracker that
// holds its own copy of the run's schedule and the sensitivity the input had before the run.

#include <cstddef>
#include <optional>
#include <string>

#include "engine/analysis/Chains.h"
#include "engine/analysis/LiveAnalysis.h"
#include "model/CalibrationSchedule.h"

namespace sonvarex {

// A microphone's input has no unit (its full scale reads 1.0). A calibration against a level in dB reads such an
// input as a pressure whose full scale is 1 Pa, so that the result is a count per pascal; the input is stored
// with this unit from then on.
inline constexpr const char* unitlessPressureUnit = "Pa";
// Whether the run reads this input as that pressure: a schedule in dB, and an input of no unit and no stored
// transducer.
bool readsUnitlessAsPressure(const CalibrationSchedule& schedule, const InputSensitivity& input);
// The unit an input's samples arrive in: its stored transducer's measure, else its own unit.
std::string calibrationInputUnit(const InputSensitivity& input);
// Whether a calibration against the schedule can work for the input: the schedule's unit is of the quantity
// the input measures ("dB" is a pressure), or the same unit text where the registry knows neither; an input of
// no unit and no stored transducer (an uncalibrated microphone) takes a schedule in "dB" or "Pa".
bool calibrationCanWork(const CalibrationSchedule& schedule, const InputSensitivity& input);
// The rate a run of the sensor will sample at, as its start chooses it: the Options rate when the device (or,
// unplugged, the rates the sensor was seen with) offers it.
int calibrationSampleRate(const Sensor& sensor);
// The span of a run sampling at the rate: it analyses the device rate itself in frames of linesForRate(rate)
// samples, so its spectrum, and the search for its main peak, end at lines x df = rate / 2.56.
double calibrationSpan(int rate);
// Whether a run sampling at the rate can measure a point: within its span (calibrationSpan). A tone above it,
// even below half the rate, is never the main peak and never matches its point.
bool calibrationMeasures(double frequency, int rate);
// The first point of the schedule a run at the rate cannot measure; none when it measures every point.
std::optional<double> unmeasurablePoint(const CalibrationSchedule& schedule, int rate);

class CalibrationAnalysis : public LiveAnalysis {
public:
    // initCalibrationAnalysis: at the device rate, without calculus, no recorder and no record store. The
    // factory must make calibration chains (std::invalid_argument otherwise). The sensor is the run's own: an
    // input read as a pressure (readsUnitlessAsPressure) takes the unit in it.
    CalibrationAnalysis(SensorPtr sensor, const CalibrationSchedule& schedule, Scheduler& scheduler,
                        ChainFactory chainFactory = {});

    // The start of a run: calibrating, every tracker armed.
    void startCalibration();
    // Disarms every tracker (stretches and measured items stay); acquisition keeps running.
    void stopCalibration();
    // False while calibrating and for an input that does not exist.
    bool isInputCalibrated(std::size_t input) const;

    CalibrationChain& calibrationChain(std::size_t input) const;
    StabilityTracker& tracker(std::size_t input) const { return calibrationChain(input).tracker; }
    // Every tracker reads this clock from now on; the system clock when empty.
    void setClock(const StabilityTracker::Clock& clock);
    // While acquiring: the input's analysers start afresh, as at the start, and its main peak reads no value
    // (NaN) until their first spectrum. For a sensitivity changed meanwhile: what they held was scaled by the
    // old one.
    void restartInput(std::size_t input);

    bool calibrating = false;
};

} // namespace sonvarex
