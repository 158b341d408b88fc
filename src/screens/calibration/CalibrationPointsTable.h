#pragma once
// The points of the shown input's calibration schedule: reference, measured level and the new sensitivity
// each gives, the point being timed marked; a tap on a sensitivity asks to reset that point. Rebuilt from the
// tracker every 250 ms.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "screens/calibration/CalibrationPoints.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace sonvarex::ui {

class CalibrationPointsTable : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};

    // onPointTap gets the input index and the item's position in the tracker's schedule copy.
    CalibrationPointsTable(Scheduler& scheduler, const AppLocalizations& localizations,
                           const CalibrationAnalysis& analysis, std::size_t inputIndex,
                           const PreferencesStore* preferences, std::string sensitivityUnit,
                           std::function<void(std::size_t inputIndex, std::size_t itemIndex)> onPointTap,
                           QWidget* parent = nullptr);
    ~CalibrationPointsTable() override;

    // One refresh as the timer runs it.
    void refresh();
    const PointsTable& shown() const { return table; }
    // Taps the sensitivity of the row at that position (tests, screenshots).
    void tapPoint(std::size_t itemIndex);

private:
    void rebuild();

    Scheduler& scheduler;
    const AppLocalizations& localizations;
    const CalibrationAnalysis& analysis;
    std::size_t inputIndex;
    const PreferencesStore* preferences;
    std::string sensitivityUnit;
    std::function<void(std::size_t, std::size_t)> onPointTap;
    Scheduler::TaskId timer = 0;
    PointsTable table;
    QGridLayout* grid = nullptr;
    std::vector<QLabel*> headerCells;
    std::vector<std::vector<QLabel*>> rowCells; // frequency, reference, measured
    std::vector<QPushButton*> sensitivityButtons;
};

} // namespace sonvarex::ui
