#include "engine/analysis/StabilityTracker.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/analysis/MainPeakMeter.h"
#include "model/NumberText.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

namespace {

bool isDecibelSchedule(const CalibrationSchedule& schedule)
{
    return schedule.unit == "dB";
}

bool finitePositive(double x)
{
    return std::isfinite(x) && x > 0;
}

} // namespace

void StabilityTracker::attach(MainPeakMeter& meter, const AnalysisSettings& settings)
{
    meter.peakListener = [this](double f, const std::string& fu, double a, const std::string& au) {
        onPeak(f, fu, a, au);
    };
    converter = schedule ? findUnitConverter(meter.amplitudeUnit, schedule->unit) : std::nullopt;
    stableTime = settings.calStableTime;
    amplitudeTolerance = settings.calStableAmp;
    frequencyTolerance = settings.calStableFreq;
    resetToIdle();
    armed = false;
}

void StabilityTracker::resetToIdle()
{
    trackingSince.reset();
    trackedFrequency = 0.0;
    trackedAmplitude = 0.0;
    itemIndex = -1;
}

int StabilityTracker::nearestItem(double frequency) const
{
    if (!schedule || schedule->items.empty())
        return -1;
    int best = 0;
    double bestDistance = std::abs(schedule->items[0].freq - frequency);
    for (std::size_t i = 1; i < schedule->items.size(); ++i) {
        const double distance = std::abs(schedule->items[i].freq - frequency);
        if (distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

int StabilityTracker::findUnmeasuredItem(double frequency) const
{
    const int i = nearestItem(frequency);
    if (i < 0)
        return -1;
    const ScheduleItem& item = schedule->items[static_cast<std::size_t>(i)];
    // Written so that a distance that is not a number fails the test.
    if (!(std::abs(item.freq - frequency) < frequencyTolerance) || item.measured != 0)
        return -1;
    return i;
}

void StabilityTracker::recordMeasurement(double frequency, double value)
{
    // A value that is not finite is no measurement; 0 would read as "not measured".
    if (!std::isfinite(value) || value == 0)
        return;
    const int i = nearestItem(frequency);
    if (i < 0)
        return;
    ScheduleItem& item = schedule->items[static_cast<std::size_t>(i)];
    if (std::abs(item.freq - frequency) < frequencyTolerance)
        item.measured = value;
}

bool StabilityTracker::frequencyDrifted(double frequency) const
{
    return !(std::abs(trackedFrequency - frequency) < frequencyTolerance);
}

bool StabilityTracker::amplitudeChanged(double amplitude) const
{
    const double a0 = trackedAmplitude;
    if (a0 == 0 || amplitude == 0)
        return true;
    const double change = std::abs(a0 - amplitude);
    if (change < 1e-7)
        return false;
    return 20.0 * std::log10(change / a0) > amplitudeTolerance;
}

bool StabilityTracker::stableLongEnough(TimePoint now) const
{
    if (!trackingSince)
        return false;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - *trackingSince).count();
    const std::int64_t wholeSeconds = micros / 1000000;
    return static_cast<double>(wholeSeconds) >= stableTime;
}

void StabilityTracker::onPeak(double frequency, const std::string&, double amplitude, const std::string&)
{
    if (!schedule || !armed)
        return;
    const bool finite = std::isfinite(frequency) && std::isfinite(amplitude);
    if (!trackingSince) {
        if (!finite || !(amplitude > 0) || !(frequency > 0))
            return;
        const int i = findUnmeasuredItem(frequency);
        if (i < 0)
            return;
        itemIndex = i;
        trackingSince = now();
        trackedFrequency = schedule->items[static_cast<std::size_t>(i)].freq;
        trackedAmplitude = amplitude;
        return;
    }
    // A peak that is not a number says nothing about stability: it ends the stretch.
    if (finite && !frequencyDrifted(frequency) && !amplitudeChanged(amplitude)) {
        if (!stableLongEnough(now()))
            return;
        const double value = converter ? applyUnitConverter(*converter, amplitude) : amplitude;
        recordMeasurement(frequency, value);
    }
    resetToIdle();
}

bool StabilityTracker::isScheduleMeasured() const
{
    if (!schedule || schedule->items.empty())
        return false;
    for (const ScheduleItem& item : schedule->items)
        if (item.measured == 0)
            return false;
    return true;
}

double StabilityTracker::newSensitivity(const ScheduleItem& item) const
{
    if (!sensitivity)
        return 0.0;
    const double v = sensitivity->v;
    const double m = item.measured;
    const double r = item.amp;
    double result = 0.0;
    if (schedule && isDecibelSchedule(*schedule)) {
        result = v * std::pow(10.0, (m - r) / 20.0);
    } else {
        // A reference of 0 or below would divide by zero or turn the sensitivity's sign.
        if (!(r > 0))
            return 0.0;
        result = v / (r / m);
    }
    return finitePositive(result) ? result : 0.0;
}

CalibrationRecordPtr StabilityTracker::toCalibrationRecord() const
{
    if (!isScheduleMeasured() || !sensitivity)
        return nullptr;
    for (const ScheduleItem& item : schedule->items)
        if (newSensitivity(item) == 0)
            return nullptr;
    auto record = std::make_shared<CalibrationRecord>();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
    record->time = LocalDateTime::fromEpochMilliseconds(millis);
    record->origin = *sensitivity;
    record->refUnit = schedule->unit;
    for (const ScheduleItem& item : schedule->items)
        record->points.push_back(CalibrationPoint{item.freq, item.measured, item.amp});
    return record;
}

std::optional<SensitivityValue> calibrationOrigin(const InputSensitivity& input)
{
    SensitivityValue origin;
    if (input.transducer && input.transducer->transducer) {
        const Transducer& transducer = *input.transducer->transducer;
        origin = SensitivityValue{transducer.sensitivity, transducer.input, transducer.measure};
    } else {
        const DigitalSensitivity& own = input.vudorarov;
        origin = SensitivityValue{static_cast<double>(own.count) / own.value, "", own.unit};
    }
    if (!finitePositive(origin.v))
        return std::nullopt;
    return origin;
}

std::string newSensitivityText(const PreferencesStore* preferences, const StabilityTracker& tracker,
                               const ScheduleItem& item)
{
    if (item.measured == 0)
        return "--";
    const double value = tracker.newSensitivity(item);
    if (value == 0)
        return "--";
    return preferences ? preferences->formatValue(value) : realText(value);
}

void setSensitivityCount(DigitalSensitivity& sensitivity, double x, const AppLocalizations& localizations)
{
    const double whole = std::trunc(x);
    // The upper bound keeps the conversion defined; no device counts that high.
    if (!(whole >= 1) || whole >= 9.2e18)
        throw CalibrationError(
            std::string(localized(localizations, "The new sensitivity ", "新灵敏度 ")) + realText(x) +
            std::string(localized(localizations, " is not a whole count of at least 1; the sensitivity was not changed.",
                                  " 不是不小于1的整数计数，灵敏度未更改。")));
    sensitivity.count = static_cast<std::int64_t>(whole);
    sensitivity.value = 1.0;
}

} // namespace sonvarex
