#include "engine/analysis/CalibrationAnalysis.h"

#include <stdexcept>
#include <utility>

namespace sonvarex {

CalibrationAnalysis::CalibrationAnalysis(SensorPtr sensor, const CalibrationSchedule& schedule, Scheduler& scheduler,
                                         ChainFactory chainFactory)
    : LiveAnalysis(std::move(sensor), nullptr, ChainKind::Calibration, nullptr, scheduler, std::move(chainFactory),
                   RateRule::Fixed)
{
    for (std::size_t j = 0; j < chains.size(); ++j) {
        auto* chain = dynamic_cast<CalibrationChain*>(chains[j].get());
        if (!chain)
            throw std::invalid_argument("CalibrationAnalysis needs a calibration chain per input");
        chain->spectrumUnit = schedule.specU;
        chain->tracker.schedule = copySchedule(schedule);
        chain->tracker.sensitivity = calibrationOrigin(this->sensor->inputs[j].sensitivity);
    }
}

CalibrationChain& CalibrationAnalysis::calibrationChain(std::size_t input) const
{
    return static_cast<CalibrationChain&>(*chains.at(input));
}

void CalibrationAnalysis::startCalibration()
{
    calibrating = true;
    for (std::size_t j = 0; j < chains.size(); ++j)
        tracker(j).armed = true;
}

void CalibrationAnalysis::stopCalibration()
{
    for (std::size_t j = 0; j < chains.size(); ++j)
        tracker(j).armed = false;
    calibrating = false;
}

bool CalibrationAnalysis::isInputCalibrated(std::size_t input) const
{
    if (calibrating || input >= chains.size())
        return false;
    return tracker(input).isScheduleMeasured();
}

void CalibrationAnalysis::setClock(const StabilityTracker::Clock& clock)
{
    for (std::size_t j = 0; j < chains.size(); ++j)
        tracker(j).clock = clock;
}

} // namespace sonvarex
