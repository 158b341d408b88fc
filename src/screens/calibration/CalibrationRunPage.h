#pragma once
// The page on which a calibration runs: the shown input's time signal or spectrum, its main frequency and
// level, the points of the schedule with their measured levels and new sensitivities, the start/stop toggle
// and "Save" for a calibrated input. It closes with no result.

#include <QPointer>
#include <memory>

#include "screens/calibration/CalibrationRunState.h"
#include "ui/AppServices.h"
#include "ui/Page.h"

class QLabel;
class QPushButton;
class QTabBar;

namespace sonvarex::ui {

class CalibrationPointsTable;
class CalibrationToggle;
class InputSelector;
class MeasurementPanel;
class SpectrumChart;
class TimeChart;

class CalibrationRunPage : public Page {
    Q_OBJECT
public:
    // The clock, when given, times the stable readings (tests); else the system clock.
    CalibrationRunPage(AppServices& services, SensorPtr sensor, DeviceMonitor& monitor,
                       CalibrationSchedulePtr schedule, std::vector<bool> inputs,
                       StabilityTracker::Clock clock = {}, QWidget* parent = nullptr);
    ~CalibrationRunPage() override;

    QString title() const override;
    bool mayLeave() override;
    void started() override;
    void closing() override;

    // The "Save" button's action for the shown input.
    void saveShownInput();
    // Asks "Reset this item?" for a point of the shown input.
    void resetPoint(std::size_t itemIndex);
    void showView(int view);

    CalibrationRunState& state() { return *state_; }
    QString bannerText() const;
    InputSelector* selector() const { return selector_; }
    MeasurementPanel* panel() const { return panel_; }
    CalibrationPointsTable* pointsTable() const { return table_; }
    CalibrationToggle* toggle() const { return toggle_; }
    QPushButton* saveButton() const { return saveButton_; }
    TimeChart* timeChart() const { return timeChart_; }
    SpectrumChart* spectrumChart() const { return spectrumChart_; }
    QString inputLine() const;

private:
    class Questions;
    void rebuild();

    AppServices& services;
    std::unique_ptr<CalibrationRunState> state_;
    std::unique_ptr<Questions> questions;
    QLabel* banner = nullptr;
    QWidget* body = nullptr;
    QWidget* foot = nullptr;
    InputSelector* selector_ = nullptr;
    MeasurementPanel* panel_ = nullptr;
    TimeChart* timeChart_ = nullptr;
    SpectrumChart* spectrumChart_ = nullptr;
    QLabel* inputLabel = nullptr;
    QLabel* sensitivityLabel = nullptr;
    CalibrationPointsTable* table_ = nullptr;
    CalibrationToggle* toggle_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

// The modal "Modify Sensitivity" of a result: the input, its sensitivity before the calibration, the choices
// in a drop-down and "Cancel" / "OK". chosen goes in as the first shown, out as the one picked.
std::optional<bool> showModifySensitivityDialog(QWidget* parent, const AppLocalizations& localizations,
                                                const QString& inputLabel, const QString& sensitivityBefore,
                                                const std::vector<SensitivityChoice>& choices, std::size_t& chosen);

} // namespace sonvarex::ui
