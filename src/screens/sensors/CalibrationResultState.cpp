/*
 * Turns a calibration subject into the plain texts of the result page. A set sensitivity selects
 * the input case, otherwise the transducer is used; the device gives the identity texts, and the
 * record from shownCalibration() gives the date, the units and the point rows. Without a record
 * the view is still complete: the date is "--" and the table has just its header row.
 */
#include "screens/sensors/CalibrationResultState.h"

#include "storage/PreferencesStore.h"

namespace sonvarex {

std::string calibrationDateText(const LocalDateTime& time)
{
    return std::to_string(time.year) + "-" + std::to_string(time.month) + "-" + std::to_string(time.day);
}

CalibrationRecordPtr shownCalibration(const CalibrationResultSubject& subject)
{
    // A set sensitivity decides alone: if it has no calibration the result is null, even when a
    // transducer is set too.
    if (subject.sensitivity)
        return subject.sensitivity->calibrate;
    return subject.transducer ? subject.transducer->calibrate : nullptr;
}

std::string resultChannelLabel(const Sensor& sensor, const DigitalSensitivity* sensitivity, const AppLocalizations& l)
{
    int position = -1;
    // Addresses are compared, so the pointer must lead into this very sensor; one into an equal
    // copy gives "Input 0". A match at i = 1 gives "Input 2".
    for (std::size_t i = 0; i < sensor.inputs.size(); ++i)
        if (&sensor.inputs[i].sensitivity.vudorarov == sensitivity) {
            position = static_cast<int>(i);
            break;
        }
    return std::string(localized(l, "Input", "输入")) + " " + std::to_string(position + 1);
}

CalibrationResultView calibrationResultView(const CalibrationResultSubject& subject,
                                            const PreferencesStore& preferences, const AppLocalizations& l)
{
    CalibrationResultView view;
    if (subject.sensitivity) {
        // Without the owner the identity texts stay empty, while the date and the table are still
        // filled.
        if (subject.sensor) {
            const Sensor& sensor = *subject.sensor;
            view.name = displayName(sensor);
            view.manufacture = sensor.manufacture;
            view.modelSn = sensor.product + "-" + sensor.sn;
            view.channelLabel = resultChannelLabel(sensor, subject.sensitivity, l);
        }
    } else if (const Transducer* t = subject.transducer.get()) {
        view.name = t->name.empty() ? defaultTransducerName(*t) : t->name;
        view.manufacture = t->manu;
        view.modelSn = t->model + "-" + t->sn;
        view.channelLabel = t->mark;
    }
    const CalibrationRecordPtr record = shownCalibration(subject);
    view.date = record ? calibrationDateText(record->time) : "--";

    // Without a record both units are empty and the headings end in "()".
    const std::string referenceUnit = record ? record->refUnit : std::string();
    const std::string sensitivityUnit = record ? unitPairText(record->origin) : std::string();
    view.table.push_back({std::string(localized(l, "Frequency", "频率")) + " (Hz)",
                          std::string(localized(l, "Reference", "参考值")) + " (" + referenceUnit + ")",
                          std::string(localized(l, "Sensitivity", "灵敏度")) + " (" + sensitivityUnit + ")"});
    if (record)
        for (std::size_t k = 0; k < record->points.size(); ++k) {
            const CalibrationPoint& point = record->points[k];
            // The third column is computed from the record and the point's index, so k must index
            // the record's points, not the table rows: point k lands in row k + 1.
            view.table.push_back({preferences.formatValue(point.f), preferences.formatValue(point.rv),
                                  preferences.formatValue(pointSensitivity(*record, k))});
        }
    return view;
}

} // namespace sonvarex
