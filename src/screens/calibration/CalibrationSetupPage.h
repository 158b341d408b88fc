#pragma once
// The page on which a calibration of the current sensor is prepared: which inputs, which schedule. It closes
// with a CalibrationSetupResult (after the warning where one is due), or with none by back navigation; it
// stores nothing.

#include <QPushButton>

#include "screens/calibration/CalibrationSetupState.h"
#include "ui/Page.h"

class QLabel;
class QScrollArea;

namespace sonvarex::ui {

class CalibrationSetupPage : public Page {
    Q_OBJECT
public:
    explicit CalibrationSetupPage(SensorPtr sensor, QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    // "OK": the warning where one is due, then the page closes with the result.
    void confirmCalibrationSetup();
    // The "Calibrate Schedule" row's choice.
    void chooseSchedule(const CalibrationSchedulePtr& schedule);
    // "Warning": true for "Continue", false for "Go Back", none when dismissed.
    std::optional<bool> askWarning();

    CalibrationSetupState& state() { return state_; }
    QPushButton* okButton() const { return ok; }
    QString hintText() const;

private:
    void rebuild();

    CalibrationSetupState state_;
    QScrollArea* scroll = nullptr;
    QLabel* hint = nullptr;
    QPushButton* ok = nullptr;
};

} // namespace sonvarex::ui
