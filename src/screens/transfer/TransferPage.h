#pragma once
// The transfer function page, live on a sensor or replaying a record: the magnitude, phase and coherence charts
// over one frequency axis, the value list (averages or hits, the highest peaks with their damping), the inputs and
// settings beside them, and "Reset" and "Export" in the app bar. In an impact test the newest hit's panel sits
// under the charts: its signals and windows, its own |H| and the coherence so far, its checks, and "Accept" and
// "Reject".

#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>

#include "screens/transfer/TransferPageState.h"
#include "ui/AppServices.h"
#include "ui/Page.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace sonvarex::ui {

class ImpactHitChart;
class RecordPlaybackBar;
class TransferChart;

// Which file an export writes; the format follows the chosen name's extension (.uff or .csv).
using ExportPathChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

class TransferPage : public Page {
    Q_OBJECT
public:
    // Live on the sensor.
    TransferPage(AppServices& services, DeviceMonitor& monitor, SensorPtr sensor, QWidget* parent = nullptr);
    // Replaying the record from startFrame to endFrame (-1: the end of its data).
    TransferPage(AppServices& services, RecordInfoPtr record, std::int64_t startFrame, std::int64_t endFrame,
                 QWidget* parent = nullptr);
    ~TransferPage() override;

    QString title() const override;
    QList<QAction*> titleActions() override;
    void started() override;
    void closing() override;

    TransferPageState& state() { return *state_; }
    TransferChart* chart() const { return chart_; }
    // The hit panel's parts; none outside an impact test.
    ImpactHitChart* hitChart() const { return hitChart_; }
    QPushButton* acceptButton() const { return acceptButton_; }
    QPushButton* rejectButton() const { return rejectButton_; }
    RecordPlaybackBar* playbackBar() const { return playbackBar_; }

    // "Export": asks for a file (the chooser; a file dialog by default) and writes it; told on the page.
    void exportCurve();
    // Writes the curve shown to the path (.uff or .csv by its extension) and tells how it went; the path written,
    // or empty.
    std::filesystem::path exportTo(const std::filesystem::path& path);
    void setExportPathChooser(ExportPathChooser given) { chooser = std::move(given); }

    QString messageText() const;
    QString headerText() const;
    // The value rows as shown: "title: value" each.
    QStringList valueTexts() const;
    // The settings rows' labels and values as shown: "label: value" each (choices and typed values).
    QStringList settingTexts() const;
    // The hit panel's counter ("Hits: 3 / 5"), the newest hit's problems (a line each) and its status line.
    QString hitCounterText() const;
    QString hitProblemsText() const;
    QString hitStatusText() const;
    bool landscape() const { return landscape_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TransferPage(AppServices& services, std::unique_ptr<TransferPageState> state, QWidget* parent);
    void layOut();
    void refreshView();
    void refreshValues();
    QWidget* buildSettings(QWidget* parent);
    QWidget* buildHitPanel(QWidget* parent);
    void refreshHit();

    AppServices& services;
    std::unique_ptr<TransferPageState> state_;
    ExportPathChooser chooser;
    bool landscape_ = false;
    bool laidOut = false;
    QAction* resetAction = nullptr;
    QAction* exportAction = nullptr;
    QWidget* body = nullptr;
    QLabel* message = nullptr;
    QLabel* header = nullptr;
    TransferChart* chart_ = nullptr;
    QWidget* values = nullptr;
    QWidget* settingsColumn = nullptr;
    QPointer<QScrollArea> side_;
    QWidget* hitPanel = nullptr;
    ImpactHitChart* hitChart_ = nullptr;
    QLabel* hitCounter = nullptr;
    QLabel* hitProblems = nullptr;
    QLabel* hitStatus = nullptr;
    QPushButton* acceptButton_ = nullptr;
    QPushButton* rejectButton_ = nullptr;
    std::vector<QLabel*> valueTitles;
    std::vector<QLabel*> valueLabels;
    RecordPlaybackBar* playbackBar_ = nullptr;
    Scheduler::TaskId timer = 0;
    TransferCurvePtr shownCurve;
};

} // namespace sonvarex::ui
