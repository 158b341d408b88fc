#pragma once
// The stored calibration schedules: one row per schedule, opening its editor; "Add Schedule" stores a new one
// and edits it. Every load, creation, save and deletion goes through a fresh store, so the file is the truth.

#include <QPushButton>
#include <vector>

#include "model/CalibrationSchedule.h"
#include "model/Sensor.h"
#include "ui/Page.h"

class QScrollArea;

namespace sonvarex::ui {

class CalibrationSchedulesPage : public Page {
    Q_OBJECT
public:
    // The current sensor, or none: the editors mark the points its run cannot measure.
    explicit CalibrationSchedulesPage(SensorPtr sensor = nullptr, QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    void loadSchedulesPage();
    // Pushes the editor of the schedule and reloads the list when it closes.
    void openScheduleEditor(const CalibrationSchedulePtr& schedule);
    // "Add Schedule".
    void createScheduleAndEdit();

    const std::vector<CalibrationSchedulePtr>& schedules() const { return schedules_; }
    // The rows' texts as shown: name, then the unit and frequency line.
    QStringList rowTexts() const;

private:
    void rebuild();

    SensorPtr sensor;
    std::vector<CalibrationSchedulePtr> schedules_;
    QScrollArea* scroll = nullptr;
    QStringList shownRows;
};

} // namespace sonvarex::ui
