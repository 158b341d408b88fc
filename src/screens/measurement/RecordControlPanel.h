#pragma once
// The record controls of the live pages: the record button, the recorder's status and recorded time, and
// the start and stop condition summaries that open their editors (portrait); in the landscape rail the status,
// the button and the summaries one above the other, the time left to the clock.
// Also the recording clock that the landscape layout lays over the chart.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "engine/device/Permissions.h"
#include "screens/measurement/RecordControlState.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace sonvarex::ui {

class Page;

// The round record button: a red dot when idle, a red square while recording, a spinner while waiting.
class RecordButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecordButton(QWidget* parent = nullptr);
    void setMark(RecordButtonLook::Mark mark);
    RecordButtonLook::Mark mark() const { return mark_; }
    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecordButtonLook::Mark mark_ = RecordButtonLook::Mark::idle;
    QVariantAnimation* spin = nullptr;
};

// The red dot whose opacity runs from 0.1 to 1.0 in 1 s and back, without end while it shows.
class BlinkingDot : public QWidget {
    Q_OBJECT
public:
    explicit BlinkingDot(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }
    // Whether the blink runs (tests).
    bool blinking() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* blink = nullptr;
    QElapsedTimer age;
    double opacity = 0.1;
};

class RecordControlPanel : public QWidget {
    Q_OBJECT
public:
    // page: its texts, messages and dialogs. The panel reads the permissions once.
    RecordControlPanel(Page& page, LiveAnalysis& analysis, RecordAppMode appMode, bool landscape,
                       Scheduler& scheduler, PermissionService& permissions, QWidget* parent = nullptr);
    ~RecordControlPanel() override;

    void toggleRecording();
    // The condition dialogs; on OK the edited condition is stored and saved. Either way the recorder takes
    // the stored condition of the page kind.
    void editStartCondition();
    void editStopCondition();

    RecordControlState& state() { return *state_; }
    RecordButton* button() const { return button_; }
    // Their tooltips hold the whole summary; in landscape the text is cut to the rail.
    QPushButton* startSummaryButton() const { return startButton; }
    QPushButton* stopSummaryButton() const { return stopButton; }
    QString statusText() const;
    QString elapsedText() const;
    // The last notice of the recorder the panel told the user, empty before one.
    QString noticeText() const { return toldText; }

    // Shows the recorder as it is now: its state, time and conditions.
    void refreshView();

    // The width of the landscape panel, the rail's.
    static constexpr int railWidth = 132;

private:
    void showSummary(QPushButton& button, const QString& summary) const;
    // Either condition's dialog: on OK the edit is stored and saved; the recorder takes the stored condition.
    template <class Editor>
    void editCondition();

    Page& page;
    RecordAppMode appMode;
    bool landscape;
    std::unique_ptr<RecordControlState> state_;
    RecordButton* button_ = nullptr;
    QLabel* status = nullptr;
    QLabel* elapsed = nullptr;
    BlinkingDot* dot = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    int toldNotice = 0;
    QString toldText;
};

class RecordingClock : public QWidget {
    Q_OBJECT
public:
    RecordingClock(const AppLocalizations& localizations, LiveAnalysis& analysis, Scheduler& scheduler,
                   QWidget* parent = nullptr);
    ~RecordingClock() override;

    QString text() const;
    bool showsTime() const;

private:
    void refresh();

    const AppLocalizations& localizations;
    LiveAnalysis& analysis;
    Scheduler& scheduler;
    Scheduler::TaskId timer = 0;
    std::string elapsedText = "00:00:00";
    QLabel* label = nullptr;
    BlinkingDot* dot = nullptr;
};

} // namespace sonvarex::ui
