/*
 * Turns the state of a calibration into texts and flags, reading the analysis afresh at each call
 * and keeping nothing. The lookups go through one range-checked access to the input's stability
 * tracker, and a missing tracker counts as nothing to show. The table's rows follow the tracker's
 * own schedule copy item by item, so a row's position is also the item's index.
 */
#include "screens/calibration/CalibrationPoints.h"

#include "charts/ChartSeries.h"
#include "model/NumberText.h"

namespace sonvarex::ui {

namespace {

// The range check makes an index without a chain harmless: with two chains, 0 and 1 give a tracker
// and 2 gives null, which callers must test. The pointer leads into the analysis and must not
// outlive it.
const StabilityTracker* trackerOf(const CalibrationAnalysis& analysis, std::size_t inputIndex)
{
    return inputIndex < analysis.chains.size() ? &analysis.tracker(inputIndex) : nullptr;
}

std::string numberCell(const PreferencesStore* preferences, double value)
{
    return preferences ? preferences->formatValue(value) : realText(value);
}

// A point's frequency as every frequency beside a chart is written ("20K", never "2E+04").
std::string frequencyCell(const PreferencesStore* preferences, double frequency)
{
    return preferences ? valueNumber(frequency, preferences) : realText(frequency);
}

// A reference or a reading in the schedule's unit: a level in dB as every level is written.
std::string scheduleCell(const PreferencesStore* preferences, const CalibrationSchedule& schedule, double value)
{
    return preferences && schedule.unit == "dB" ? levelNumber(value, preferences) : numberCell(preferences, value);
}

} // namespace

double calibrationProgress(const CalibrationAnalysis& analysis, std::size_t inputIndex)
{
    const StabilityTracker* tracker = trackerOf(analysis, inputIndex);
    if (!analysis.calibrating || !tracker)
        return 0.0;
    return stepProgress(tracker->trackingSince, tracker->stableTime, tracker->now());
}

bool isTrackedItem(const CalibrationAnalysis& analysis, std::size_t inputIndex, std::size_t itemIndex)
{
    const StabilityTracker* tracker = trackerOf(analysis, inputIndex);
    if (!analysis.calibrating || !tracker || !tracker->trackingSince)
        return false;
    // The sign is tested before the cast, which would turn -1 into the largest std::size_t. At
    // most one row can match, as the tracker holds a single item index.
    return tracker->itemIndex >= 0 && static_cast<std::size_t>(tracker->itemIndex) == itemIndex;
}

PointsTable buildPointsTable(const AppLocalizations& l, const CalibrationAnalysis& analysis, std::size_t inputIndex,
                             const PreferencesStore* preferences, const std::string& sensitivityUnit)
{
    PointsTable table;
    const StabilityTracker* tracker = trackerOf(analysis, inputIndex);
    const bool hasSchedule = tracker && tracker->schedule;
    const std::string unit = hasSchedule ? tracker->schedule->unit : std::string();
    auto cell = [](std::string_view word, const std::string& unitText) {
        return std::string(word) + "\n(" + unitText + ")";
    };
    // The header is filled before the schedule is tested, so a table without rows still has its
    // four columns. Without a schedule the unit is empty and the second cell reads "Reference", a
    // line break and "()".
    table.header = {cell(localized(l, "Frequency", "频率"), "Hz"), cell(localized(l, "Reference", "参考值"), unit),
                    cell(localized(l, "Measured", "测量值"), unit),
                    cell(localized(l, "Sensitivity", "灵敏度"), sensitivityUnit)};
    if (!hasSchedule)
        return table;
    const auto& items = tracker->schedule->items;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const ScheduleItem& item = items[k];
        // 0 is no reading yet: "--", as the sensitivity it would give.
        table.rows.push_back({frequencyCell(preferences, item.freq), scheduleCell(preferences, *tracker->schedule, item.amp),
                              item.measured == 0 ? "--" : scheduleCell(preferences, *tracker->schedule, item.measured),
                              newSensitivityText(preferences, *tracker, item), isTrackedItem(analysis, inputIndex, k)});
    }
    return table;
}

// Joins the sentence from translated pieces around three numbers: the point, the rate and the end
// of the spectrum at that rate. The pieces carry their own blanks, so a changed translation must
// keep them. The choice of wording compares rates alone: a sensor whose own rate equals the one in
// Options also gets the Options text.
std::string unmeasurablePointText(const AppLocalizations& l, double point, int rate)
{
    const std::string at =
        rate == getPreferences().defSampleFreq
            ? std::string(localized(l, " Hz cannot be measured: the run samples at the rate set in Options, ",
                                    " Hz 无法测量：校准按参数设置中的采样率 "))
            : std::string(localized(l, " Hz cannot be measured: the run samples at the sensor's rate of ",
                                    " Hz 无法测量：校准按传感器的采样率 "));
    return std::string(localized(l, "The point at ", "校准点 ")) + realText(point) + at + std::to_string(rate) +
           std::string(localized(l, " Hz, whose spectrum ends at ", " Hz 采样，频谱只到 ")) +
           realText(calibrationSpan(rate)) + std::string(localized(l, " Hz.", " Hz。"));
}

} // namespace sonvarex::ui
