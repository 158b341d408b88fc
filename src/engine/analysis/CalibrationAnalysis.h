#pragma once
// The live analysis of a calibration run: a calibration chain per input, each with a stability tracker that
// holds its own copy of the run's schedule and the sensitivity the input had before the run.

#include <cstddef>

#include "engine/analysis/Chains.h"
#include "engine/analysis/LiveAnalysis.h"
#include "model/CalibrationSchedule.h"

namespace sonvarex {

class CalibrationAnalysis : public LiveAnalysis {
public:
    // initCalibrationAnalysis: at the device rate, without calculus, no recorder and no record store. The
    // factory must make calibration chains (std::invalid_argument otherwise).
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

    bool calibrating = false;
};

} // namespace sonvarex
