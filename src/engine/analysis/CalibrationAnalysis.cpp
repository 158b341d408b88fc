#include "engine/analysis/CalibrationAnalysis.h"

#include "model/UnitRegistry.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace sonvarex {

namespace {

// The unit an input's samples arrive in.
std::string inputUnit(const InputSensitivity& input)
{
    return LiveAnalysis::hasStoredTransducer(input) ? input.transducer->transducer->measure : input.vudorarov.unit;
}

} // namespace

bool readsUnitlessAsPressure(const CalibrationSchedule& schedule, const InputSensitivity& input)
{
    return schedule.unit == "dB" && !LiveAnalysis::hasStoredTransducer(input) && input.vudorarov.unit.empty();
}

bool calibrationCanWork(const CalibrationSchedule& schedule, const InputSensitivity& input)
{
    if (schedule.unit != "dB" || readsUnitlessAsPressure(schedule, input))
        return true;
    const auto unit = unitByName(unitRegistry(), inputUnit(input));
    return unit && unit->quantity == "pressure";
}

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
        DigitalSensitivity& own = this->sensor->inputs[j].sensitivity.vudorarov;
        if (readsUnitlessAsPressure(schedule, this->sensor->inputs[j].sensitivity))
            own.unit = unitlessPressureUnit;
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
