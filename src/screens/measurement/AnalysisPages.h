#pragma once
// The acoustic and vibration analysis pages, live on a sensor or playing back a record: the app bar actions,
// the message line, the header with the input tabs, the legend, the value panel, the time and spectrum or
// band charts (and the spectrogram, vibration) and the record controls, in a portrait and a landscape layout.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "screens/measurement/AnalysisPageState.h"
#include "ui/AppServices.h"
#include "ui/Page.h"

class QLabel;
class QTabBar;
class QVBoxLayout;
class QPushButton;

namespace sonvarex::ui {

class BandChart;
class LevelHistoryChart;
class MeasurementPanel;
class RecordControlPanel;
class RecordPlaybackBar;
class RecordingClock;
class SpectrogramChart;
class SpectrumChart;
class TimeChart;

// The pages the analysis pages open; the caller saves nothing, the analysis page does.
struct AnalysisPageLinks {
    std::function<Page*(PreferencesStore& preferences, AnalysisSettings& settings)> optionsPage;
    std::function<Page*(TriggerList& triggers)> triggersPage;
};

class AnalysisPage : public Page {
    Q_OBJECT
public:
    ~AnalysisPage() override;

    QString title() const override;
    QList<QAction*> titleActions() override;
    bool mayLeave() override;
    void started() override;
    void closing() override;

    // The app bar actions.
    void openAnalysisOptions();
    void openTriggers();
    // The view tabs and buttons; a view the page kind lacks changes nothing.
    void showView(AnalysisView view);
    // The "Add Cursor" dialog of the spectrum and band charts.
    void addCursor();
    // "Notification" with the page's leave question; true for OK.
    bool confirmStopAnalysis();

    AnalysisPageState& state() { return *state_; }
    bool landscape() const { return landscape_; }
    MeasurementPanel* panel() const { return panel_; }
    RecordControlPanel* recordPanel() const { return recordPanel_; }
    RecordPlaybackBar* playbackBar() const { return playbackBar_; }
    // The record's settings line of a playback page.
    QString captionText() const;
    RecordingClock* clock() const { return clock_; }
    TimeChart* timeChart() const { return timeChart_; }
    SpectrumChart* spectrumChart() const { return spectrumChart_; }
    BandChart* bandChart() const { return bandChart_; }
    SpectrogramChart* spectrogramChart() const { return spectrogramChart_; }
    LevelHistoryChart* historyChart() const { return historyChart_; }
    QString messageText() const;
    QString headerName() const;
    QStringList inputTabTexts() const;
    QString legendText() const;
    // The times the page was laid out anew (a new orientation, the return from Options or Triggers).
    int layoutCount() const { return layouts; }

protected:
    AnalysisPage(AppServices& services, AnalysisPageLinks links, std::unique_ptr<AnalysisPageState> state,
                 QWidget* parent = nullptr);
    void resizeEvent(QResizeEvent* event) override;

private:
    // Builds the page anew for the orientation: the shared column, then the portrait or landscape arrangement.
    void layOut();
    // Portrait: the column over the view tabs and the record controls.
    void layOutPortrait(const QString& secondView);
    // Landscape: a rail with the record controls and the view buttons left of the column.
    void layOutLandscape(const QString& secondView);
    // The message, the record's caption, the header and the value panel over the chart.
    QVBoxLayout* buildMainColumn();
    void refreshView();
    QWidget* buildChartArea(QWidget* parent);
    QWidget* buildMessageLine(QWidget* parent);
    QWidget* buildCaptionLine(QWidget* parent);
    // The name, the input tabs and the legend above the value panel.
    void buildHeader(QVBoxLayout* column);
    QWidget* buildRecordControl(QWidget* parent);
    // A page that edits the settings, and what the analysis does with them once the page is back.
    struct SettingsVisit {
        Page* page = nullptr;
        std::function<void(AnalysisPageState& state)> back;
    };
    // Leaves for the page that open makes (after the leave question while busy, with the analysis stopped);
    // back here, the analysis takes the settings and the page is laid out anew.
    void visitSettingsPage(const std::function<SettingsVisit()>& open);

    AppServices& services;
    AnalysisPageLinks links;
    std::unique_ptr<AnalysisPageState> state_;
    bool landscape_ = false;
    bool laidOut = false;
    bool away = false; // on the Options or Triggers page
    int layouts = 0;
    QAction* optionsAction = nullptr;
    QAction* triggersAction = nullptr;
    QAction* resetAction = nullptr; // the acoustic pages' sound level meters
    QWidget* body = nullptr;
    QLabel* message = nullptr;
    QLabel* nameLabel = nullptr;
    QTabBar* inputTabs = nullptr;
    QLabel* legend = nullptr;
    MeasurementPanel* panel_ = nullptr;
    TimeChart* timeChart_ = nullptr;
    SpectrumChart* spectrumChart_ = nullptr;
    BandChart* bandChart_ = nullptr;
    SpectrogramChart* spectrogramChart_ = nullptr;
    LevelHistoryChart* historyChart_ = nullptr;
    QTabBar* viewTabs = nullptr;
    QPushButton* timeButton = nullptr;
    QPushButton* spectrumButton = nullptr;
    QPushButton* spectrogramButton = nullptr;
    QPushButton* historyButton = nullptr;
    RecordControlPanel* recordPanel_ = nullptr;
    RecordPlaybackBar* playbackBar_ = nullptr;
    QLabel* caption = nullptr;
    RecordingClock* clock_ = nullptr;
};

class VibrationLivePage : public AnalysisPage {
    Q_OBJECT
public:
    VibrationLivePage(AppServices& services, AnalysisPageLinks links, RecordStore& records, DeviceMonitor& monitor,
                      SensorPtr sensor, QWidget* parent = nullptr);
};

class AcousticLivePage : public AnalysisPage {
    Q_OBJECT
public:
    AcousticLivePage(AppServices& services, AnalysisPageLinks links, RecordStore& records, DeviceMonitor& monitor,
                     SensorPtr sensor, QWidget* parent = nullptr);
};

// The playback pages replay a record analysis; the playback bar that starts and stops it sits where the live
// pages have their record controls.
class VibrationPlaybackPage : public AnalysisPage {
    Q_OBJECT
public:
    VibrationPlaybackPage(AppServices& services, AnalysisPageLinks links, std::shared_ptr<PlaybackAnalysis> playback,
                          QWidget* parent = nullptr);
};

class AcousticPlaybackPage : public AnalysisPage {
    Q_OBJECT
public:
    AcousticPlaybackPage(AppServices& services, AnalysisPageLinks links, std::shared_ptr<PlaybackAnalysis> playback,
                         QWidget* parent = nullptr);
};

} // namespace sonvarex::ui
