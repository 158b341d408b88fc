#pragma once
// The bar at the foot of the calibration run page: the button that starts and stops the calibration of every
// input, the progress of the reading being timed, and a slot for the page's "Save". It follows the analysis:
// when the calibration stops elsewhere (the leave guard, a lost sensor) its icon, bar and timer stop too.

#include <QWidget>
#include <functional>
#include <string>

#include "engine/Scheduler.h"
#include "engine/analysis/CalibrationAnalysis.h"
#include "model/UiContext.h"

class QProgressBar;
class QToolButton;
class QHBoxLayout;

namespace sonvarex::ui {

class CalibrationToggle : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tickPeriod{250};

    // extraButton, when given, is placed in the right-hand slot. onToggled runs after every tap. startRefusal
    // says why a start without acquisition is refused; "Sensor status error." without it or when it says "".
    CalibrationToggle(Scheduler& scheduler, UiContext* context, CalibrationAnalysis& analysis, std::size_t inputIndex,
                      const QString& tooltip, QWidget* extraButton, std::function<void()> onToggled,
                      std::function<std::string()> startRefusal = {}, QWidget* parent = nullptr);
    ~CalibrationToggle() override;

    // The button's tap: stops a running calibration, refuses a start without acquisition (startRefusal), else
    // starts it.
    void toggleCalibration();
    // Takes the analysis's state and the progress (the timer runs it).
    void updateProgress();

    bool running() const { return running_; }
    double progress() const { return progress_; }
    bool ticking() const { return timer != 0; }
    QProgressBar* progressBar() const { return bar; }
    QToolButton* button() const { return button_; }

private:
    void startTimer();
    void stopTimer();
    void showState();

    Scheduler& scheduler;
    UiContext* context;
    CalibrationAnalysis& analysis;
    std::size_t inputIndex;
    std::function<void()> onToggled;
    std::function<std::string()> startRefusal;
    bool running_ = false;
    double progress_ = 0.0;
    Scheduler::TaskId timer = 0;
    QProgressBar* bar = nullptr;
    QToolButton* button_ = nullptr;
};

} // namespace sonvarex::ui
