// Renders every page of the application in English and Chinese, landscape, portrait and at the guide's size, to
// PNG files:
// sonvarex_screenshots [--simulated] DIR. Offscreen, on one simulated accelerometer, with the user's data folder pointed at
// a temporary folder so that nothing of the user's is read or written. The guide's pictures go to DIR/guide/, laid
// out as in src/screens/help/guide/, where they are copied when the pages they show change.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "screens/about/AboutPage.h"
#include "ui/AppLocalizationsDelegate.h"
#include "app/AppServices.h"
#include "app/DefaultScreenFactory.h"
#include "screens/about/DebugInfoPage.h"
#include "screens/home/HomeDrawer.h"
#include "screens/home/HomePage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/RecordControlPanel.h"
#include "screens/measurement/SensorStatusHeader.h"
#include "screens/options/OptionsPage.h"
#include "ui/PageNavigator.h"
#include "app/QtExplanationDialog.h"
#include "app/RootApp.h"
#include "app/WindowPlacement.h"
#include "charts/LevelHistoryChart.h"
#include "charts/SpectrogramChart.h"
#include "charts/SpectrumChart.h"
#include "ui/Theme.h"
#include "ShotSupport.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "qt/AppVersion.h"
#include "qt/DesktopPermissionService.h"
#include "qt/HostInformation.h"
#include "qt/QtScheduler.h"
#include "simulated/PlatformBackend.h"
#include "simulated/SimulatedDeviceSet.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"

using namespace sonvarex;
using namespace sonvarex::ui;
using namespace sonvarex::shots;

namespace {

// Links are only noted: a screenshot run opens nothing.
class NoUrlLauncher : public UrlLauncher {
public:
    bool openUrl(std::string_view) override { return true; }
};

class NoWakeLock : public WakeLock {
public:
    void enable() override { on = true; }
    void disable() override { on = false; }
    bool enabled() const override { return on; }
    bool on = false;
};

class NoFolderOpener : public FolderOpener {
public:
    bool showInFolder(const std::filesystem::path&) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    // Always the simulated set, never the machine's own sensors; --simulated says so as the application's
    // option does.
    if (argc == 3 && std::string_view(argv[1]) == "--simulated") {
        argv[1] = argv[2];
        argc = 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: sonvarex_screenshots [--simulated] DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    applyTheme(application);

    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir documents;
    const std::string documentsPath = documents.path().toStdString();
    setDocumentsLookup([documentsPath] { return std::filesystem::path(documentsPath); });
    // The window's kept place too: the run neither reads nor changes the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, documents.path());

    QtScheduler scheduler;
    int failures = 0;
    {
        auto plugin = makeSimulatedDevices(scheduler);
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        NoUrlLauncher urlLauncher;
        NoWakeLock wakeLock;
        DesktopPermissionService permissions;
        QtExplanationDialog explanationDialog;
        AppVersion version;
        HostInformation hostInfo;
        NoFolderOpener folderOpener;
        AppServices services{scheduler, urlLauncher, wakeLock, permissions, explanationDialog,
                             version,   hostInfo,    defaultMakerInfo(), folderOpener};

        const std::vector<std::pair<const char*, const AppLocalizations*>> languages{
            {"en", &AppLocalizations::english()}, {"zh", &AppLocalizations::chinese()}};
        // The guide's pictures are shot in a window of their own size, so that they show whole pages at the
        // guide's width with the pages' own text size.
        const std::vector<std::pair<const char*, QSize>> orientations{
            {"landscape", QSize(1280, 800)}, {"portrait", QSize(720, 1280)}, {"guide", guidePictureSize}};
        for (const auto& [language, localizations] : languages) {
            for (const auto& [orientation, size] : orientations) {
                plugin->loadDeviceText(oneAccelerometer, "screenshots");
                RootApp window(*localizations, services, defaultScreenFactory(services));
                explanationDialog.setParentWidget(&window);
                window.resize(size);
                window.show();
                settle(300);
                PageNavigator& navigator = window.navigator();
                HomePage& home = window.home();
                ShotContext context{window, size, services, *plugin,
                                    [&](const QString& page) {
                                        return QDir(outDir).filePath(
                                            QStringLiteral("%1-%2-%3.png").arg(page, language, orientation));
                                    }};
                auto name = [&](const char* page) { return context.name(QString::fromUtf8(page)); };

                failures += !grab(window, size, name("home"));
                home.openDrawer();
                failures += !grab(window, size, name("drawer"));
                home.closeDrawer();
                // The accelerometer stays current beside a microphone; the header's button offers both.
                plugin->loadDeviceText(accelerometerAndMicrophone, "screenshots");
                settle(1500);
                failures += !grab(window, size, name("home-choose-sensor"));
                failures += !grabWithDialog(window, size, name("home-choose-sensor-choice"),
                                            [&] { home.header()->chooseAnySensor(); });
                plugin->loadDeviceText(oneAccelerometer, "screenshots");
                settle(1500);

                navigator.push(new OptionsPage(getPreferences(), getAnalysisSettings()));
                settle();
                failures += !grab(window, size, name("options"));
                navigator.back();

                auto* about = new AboutPage(services);
                navigator.push(about);
                settle();
                failures += !grab(window, size, name("about"));
                navigator.push(new DebugInfoPage(services));
                settle();
                failures += !grab(window, size, name("debug-information"));
                navigator.back();
                navigator.back();


                // The analysis pages on the simulated accelerometer, running long enough for averaged spectra.
                {
                    const auto factoryHeld = defaultScreenFactory(services);
                    const ScreenFactory& factory = *factoryHeld;
                    const SensorPtr sensor = home.deviceMonitor().current;
                    struct Analysis {
                        const char* name;
                        std::function<Page*()> make;
                    };
                    const std::vector<Analysis> analyses{
                        {"vibration", [&] { return factory.vibrationLivePage(sensor, home.deviceMonitor(), home.recordStore()); }},
                        {"acoustic", [&] { return factory.acousticLivePage(sensor, home.deviceMonitor(), home.recordStore()); }},
                    };
                    // Cursors in the value panels: an FFT cursor between whole hertz, two band cursors.
                    auto& cursorSettings = getAnalysisSettings();
                    const auto fftCursors = cursorSettings.fftCursors;
                    const auto cpbCursors = cursorSettings.cpbCursors;
                    cursorSettings.fftCursors = {ChartCursor{1000.0, "", -1}};
                    cursorSettings.cpbCursors = {ChartCursor{1000.0, "", -1}, ChartCursor{16000.0, "", -1}};
                    // Intervals of a second, so that the few seconds of the history view hold their steps.
                    const int surveyInterval = cursorSettings.slmInterval;
                    cursorSettings.slmInterval = 1;
                    for (const auto& analysis : analyses) {
                        auto* page = dynamic_cast<AnalysisPage*>(analysis.make());
                        if (!page) {
                            ++failures;
                            continue;
                        }
                        const QString kind = QString::fromUtf8(analysis.name);
                        navigator.push(page);
                        settle(2500);
                        failures += !grab(window, size, name(qPrintable(kind + "-time")));
                        page->showView(AnalysisView::spectrum);
                        settle(2500);
                        failures += !grab(window, size, name(qPrintable(kind + "-spectrum")));
                        if (std::string_view(orientation) == "landscape")
                            // A short window: the log value axis keeps only labels that do not touch.
                            failures += !grab(window, QSize(1500, 380), name(qPrintable(kind + "-spectrum-short")));
                        if (page->state().hasView(AnalysisView::history)) {
                            // The run's first ten seconds rather than the hour it will fill.
                            page->showView(AnalysisView::history);
                            settle(1000);
                            if (LevelHistoryChart* chart = page->historyChart()) {
                                chart->startZoom();
                                chart->zoomTime(0.0, LevelHistoryChart::shownSpan / 10.0);
                            }
                            settle(300);
                            failures += !grab(window, size, name(qPrintable(kind + "-history")));
                            page->showView(AnalysisView::spectrum);
                            settle(300);
                        }
                        if (page->spectrumChart()) {
                            // Zoomed into a decade around the 159.2 Hz peak: the log axes keep labelled values.
                            auto& preferences = getPreferences();
                            const AxisSettings x = preferences.fftAxisX;
                            const AxisSettings y = preferences.fftAxisY;
                            preferences.fftAxisX = {110.0, 230.0, AxisMode::log, false};
                            preferences.fftAxisY = {1e-4, 3.0, AxisMode::log, false};
                            page->showView(AnalysisView::time);
                            page->showView(AnalysisView::spectrum);
                            settle(1500);
                            failures += !grab(window, size, name(qPrintable(kind + "-spectrum-zoomed")));
                            preferences.fftAxisX = x;
                            preferences.fftAxisY = y;
                            page->showView(AnalysisView::time);
                            page->showView(AnalysisView::spectrum);
                            settle(300);
                        }
                        if (std::string_view(orientation) == "landscape") {
                            // At the size a first run opens on a 1920 x 1080 screen.
                            const QSize first = firstWindowGeometry(QRect(0, 0, 1920, 1050)).size();
                            failures += !grab(window, first,
                                              QDir(outDir).filePath(
                                                  QStringLiteral("%1-first-run-%2.png").arg(kind, language)));
                        }
                        failures += !grabWithDialog(window, size, name(qPrintable(kind + "-add-cursor")),
                                                    [&] { page->addCursor(); });
                        if (page->recordPanel() && page->recordPanel()->startSummaryButton()) {
                            failures += !grabWithDialog(window, size, name(qPrintable(kind + "-start-condition")),
                                                        [&] { page->recordPanel()->editStartCondition(); });
                            failures += !grabWithDialog(window, size, name(qPrintable(kind + "-stop-condition")),
                                                        [&] { page->recordPanel()->editStopCondition(); });
                        }
                        failures += !grabWithDialog(window, size, name(qPrintable(kind + "-leave-question")),
                                                    [&] { page->confirmStopAnalysis(); });
                        // A recording under way: the status, time and dot (portrait) or the clock (landscape).
                        if (page->recordPanel()) {
                            page->recordPanel()->toggleRecording();
                            settle(1600);
                            failures += !grab(window, size, name(qPrintable(kind + "-recording")));
                            page->recordPanel()->toggleRecording();
                            settle(100);
                        }
                        navigator.back();
                        settle(100);
                        if (kind == QStringLiteral("vibration")) {
                            // The spectrogram over 5 s of frames of 4096 samples, with the cursor on the 159.2 Hz
                            // tone of the first input.
                            AnalysisSettings& settings = getAnalysisSettings();
                            const int lines = settings.lines;
                            const double span = settings.spectrogramSpan;
                            settings.lines = 4096;
                            settings.spectrogramSpan = 5.0;
                            auto* spectrogramPage = dynamic_cast<AnalysisPage*>(analysis.make());
                            navigator.push(spectrogramPage);
                            settle(300);
                            spectrogramPage->showView(AnalysisView::spectrogram);
                            settle(5500);
                            if (SpectrogramChart* chart = spectrogramPage->spectrogramChart()) {
                                QCustomPlot* plot = chart->plot();
                                const QPointF at(plot->xAxis->coordToPixel(plot->xAxis->range().center()),
                                                 plot->yAxis->coordToPixel(std::log10(159.2)));
                                QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton,
                                                 Qt::NoButton, Qt::NoModifier);
                                QApplication::sendEvent(plot, &move);
                            }
                            settle(100);
                            failures += !grab(window, size, name("vibration-spectrogram"));
                            if (SpectrogramChart* chart = spectrogramPage->spectrogramChart())
                                failures += !grabWithDialog(window, size, name("vibration-spectrogram-scale"),
                                                            [chart] { chart->editViewSettings(); });
                            navigator.back();
                            settle(100);
                            settings.lines = lines;
                            settings.spectrogramSpan = span;
                        }
                    }
                    cursorSettings.slmInterval = surveyInterval;
                    // Conditions that start and stop a recording by themselves, beside the record button.
                    {
                        AnalysisSettings& settings = getAnalysisSettings();
                        const auto keptTriggers = settings.triggers.triggers;
                        const auto keptStart = settings.recStartVib;
                        const auto keptStop = settings.recStopVib;
                        auto trigger = std::make_shared<SlopeTrigger>(1);
                        settings.triggers.triggers.push_back(trigger);
                        auto start = std::make_shared<TriggerStartCondition>();
                        start->trigger = trigger;
                        settings.recStartVib = start;
                        auto length = std::make_shared<LengthStopCondition>();
                        length->len = 5;
                        settings.recStopVib = length;
                        navigator.push(factory.vibrationLivePage(sensor, home.deviceMonitor(), home.recordStore()));
                        settle(1000);
                        failures += !grab(window, size, name("vibration-record-conditions"));
                        navigator.back();
                        settle(100);
                        settings.triggers.triggers = keptTriggers;
                        settings.recStartVib = keptStart;
                        settings.recStopVib = keptStop;
                    }
                    cursorSettings.fftCursors = fftCursors;
                    cursorSettings.cpbCursors = cpbCursors;
                }

                for (auto* family : {recordsShots, playbackShots, calibrationShots, sensorsShots, recoveryShots,
                                 transferShots, guideShots}) {
                    family(context);
                    failures += context.failures;
                    context.failures = 0;
                }

                // The sensor header's other states. A new device set is seen by the re-scan a second after its
                // plug events: another sensor brings the "Sensors found" prompt, whose OK makes it current.
                plugin->loadDeviceText(oneConditioner, "screenshots");
                failures += !grabWithDialog(
                    window, size, name("header-sensors-found"), [] { settle(1500); }, true);
                failures += !grab(window, size, name("header-conditioner"));
                // The current sensor stays listed, so this set brings no prompt, and a choice shows both.
                plugin->loadDeviceText(twoSensors, "screenshots");
                settle(1500);
                failures += !grabWithDialog(window, size, name("header-sensor-choice"),
                                            [&] { home.header()->chooseSensor(); });
                // The shipped set: two sensors and the microphone, which the choice lists last.
                plugin->loadDeviceText(defaultDeviceSetText(), "screenshots");
                settle(1500);
                failures += !grabWithDialog(window, size, name("header-sensor-choice-microphone"),
                                            [&] { home.header()->chooseSensor(); });

                // A start over a sensors.json that cannot be read: it is kept beside itself and the user is told.
                // This window's header leaves first, so that the device set of that start asks it nothing.
                home.header()->stop();
                plugin->loadDeviceText(oneAccelerometer, "screenshots");
                settle(1500);
                {
                    const std::filesystem::path sensorsFile =
                        std::filesystem::path(documentsPath) / "sonvarex" / "sensors.json";
                    const bool existed = std::filesystem::exists(sensorsFile);
                    std::string original;
                    {
                        std::ifstream in(sensorsFile, std::ios::binary);
                        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                    }
                    { std::ofstream(sensorsFile, std::ios::binary) << R"({"nextId":3,"sensors":["{)"; }
                    // Told in a dialog after the start, which waits for its OK: drawn over this window, which
                    // the other one covers exactly (its home page starts at once, before a dialog could be
                    // watched for on it).
                    failures += !grabWithDialog(
                        window, size, name("home-unreadable-catalogue"),
                        [&] {
                            RootApp damaged(*localizations, services, defaultScreenFactory(services));
                            damaged.setGeometry(window.geometry());
                            damaged.show();
                            settle(300);
                            damaged.hide();
                        },
                        true, QStringLiteral("unreadFiles"));
                    if (existed)
                        std::ofstream(sensorsFile, std::ios::binary) << original;
                    else
                        std::filesystem::remove(sensorsFile);
                    std::filesystem::remove(std::filesystem::path(sensorsFile).concat(".bad"));
                    settle(100);
                }
                if (std::string_view(orientation) == "guide")
                    failures += writeGuidePictures(outDir, QString::fromUtf8(language));
            }
        }
        clearPlatformChannels();
        resetDevicePlugin();
    }
    return failures == 0 ? 0 : 1;
}
