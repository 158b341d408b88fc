#include "engine/analysis/CalibrationAnalysis.h"

#include "engine/device/DeviceInfo.h"
#include "model/SampleRates.h"
#include "model/UnitRegistry.h"
#include "storage/PreferencesStore.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace sonvarex {

bool readsUnitlessAsPressure(const CalibrationSchedule& schedule, const InputSensitivity& input)
{
    return schedule.unit == "dB" && !LiveAnalysis::hasStoredTransducer(input) && input.vudorarov.unit.empty();
}

std::string calibrationInputUnit(const InputSensitivity& input)
{
    return LiveAnalysis::hasStoredTransducer(input) ? input.transducer->transducer->measure : input.vudorarov.unit;
}

bool calibrationCanWork(const CalibrationSchedule& schedule, const InputSensitivity& input)
{
    const std::string unit = calibrationInputUnit(input);
    // An uncalibrated microphone: read as a pressure against dB, or calibrated straight into pascals.
    if (unit.empty() && !LiveAnalysis::hasStoredTransducer(input))
        return schedule.unit == "dB" || schedule.unit == unitlessPressureUnit;
    // A measured amplitude compares with the reference only in one quantity ("dB" is a pressure).
    const UnitRegistry& registry = unitRegistry();
    const auto measured = unitByName(registry, unit);
    const auto reference = unitByName(registry, schedule.unit);
    if (measured && reference)
        return measured->quantity == reference->quantity;
    return !unit.empty() && unit == schedule.unit;
}

int calibrationSampleRate(const Sensor& sensor)
{
    return acquisitionSampleRate(sensor.device ? sensor.device->freqs : sensor.freqs, getPreferences().defSampleFreq);
}

double calibrationSpan(int rate)
{
    // The lines a start without decimation sets (RateRule::Fixed), at the rate it samples at.
    return spectrumSpan(linesForRate(rate), rate);
}

bool calibrationMeasures(double frequency, int rate)
{
    return frequency <= calibrationSpan(rate);
}

std::optional<double> unmeasurablePoint(const CalibrationSchedule& schedule, int rate)
{
    for (const ScheduleItem& item : schedule.items)
        if (!calibrationMeasures(item.freq, rate))
            return item.freq;
    return std::nullopt;
}

CalibrationAnalysis::CalibrationAnalysis(SensorPtr sensor, const CalibrationSchedule& schedule, Scheduler& scheduler,
                                         ChainFactory chainFactory)
    : LiveAnalysis(std::move(sensor), nullptr, ChainKind::Calibration, nullptr, scheduler, std::move(chainFactory),
                   RateRule::Fixed)
{
    for (std::size_t j = 0; j < chains.size(); ++j) {
        auto* chain = chainAs<CalibrationChain>(*chains[j]);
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

void CalibrationAnalysis::restartInput(std::size_t input)
{
    if (!running || input >= chains.size())
        return;
    CalibrationChain& chain = calibrationChain(input);
    // The FFT analyser keeps the signal it was configured with: the same as the start's.
    const SignalInfo signal = chain.fft.signal;
    chain.reset();
    chain.configure(signal, settings, getPreferences());
    chain.mainPeak.frequency = std::numeric_limits<double>::quiet_NaN();
    chain.mainPeak.amplitude = std::numeric_limits<double>::quiet_NaN();
}

} // namespace sonvarex
