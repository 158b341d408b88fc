// The application window: its title follows the page, its icon, Ctrl+Q through the pages' leave questions, the
// end of the session (a termination signal) with no question and the recording stored, and the size and place it
// keeps from one run to the next.
#include "app/RootApp.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <gtest/gtest.h>

#include "app/DefaultScreenFactory.h"
#include "app/WindowPlacement.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordReader.h"
#include "forms/ChoiceDialog.h"
#include "forms/ConfirmDialog.h"
#include "qt/QtScheduler.h"
#include "qt/TerminationSignals.h"
#include "screens/home/HomePage.h"
#include "screens/measurement/LivePageFixture.h"
#include "screens/measurement/RecordControlPanel.h"
#include "storage/DataFolder.h"
#include "storage/RecordStore.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::processEventsFor;

// A page with the title an analysis page has, whose leave question the test answers (the answers outlive it).
struct LeaveAnswers {
    bool leaves = false;
    int asked = 0;
    std::function<void()> whileAsked; // runs while the page is asked, as a user's second request would
};

class GuardedPage : public Page {
public:
    GuardedPage(QString text, LeaveAnswers& answers) : text(std::move(text)), answers(answers) {}
    QString title() const override { return text; }
    bool mayLeave() override
    {
        ++answers.asked;
        if (answers.whileAsked)
            answers.whileAsked();
        return answers.leaves;
    }

private:
    QString text;
    LeaveAnswers& answers;
};

class RootAppTest : public sonvarex::testing::DataFolderTest {
protected:
    RootAppTest() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path()); }

    QTemporaryDir settingsFolder;
    sonvarex::testing::FakeServices fakes;
};

TEST_F(RootAppTest, TheTitleNamesThePageAndCtrlQLeavesThroughItsQuestion)
{
    struct Case {
        const AppLocalizations* localizations;
        QString page;
        QString home;
        QString shown;
    };
    const Case cases[] = {
        {&AppLocalizations::english(), QStringLiteral("Vibration"), QStringLiteral("Sonvarex"),
         QStringLiteral("Sonvarex - Vibration")},
        {&AppLocalizations::chinese(), QStringLiteral("振动分析"), QStringLiteral("Quorvix"),
         QStringLiteral("Quorvix - 振动分析")},
    };
    for (const auto& c : cases) {
        RootApp window(*c.localizations, fakes.services, defaultScreenFactory(fakes.services));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_FALSE(window.windowIcon().isNull());
        EXPECT_EQ(window.windowTitle(), c.home);
        LeaveAnswers answers;
        window.navigator().push(new GuardedPage(c.page, answers));
        processEventsFor(10);
        EXPECT_EQ(window.windowTitle(), c.shown);

        // Kept: the page said no, the window stays.
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        processEventsFor(10);
        EXPECT_EQ(answers.asked, 1);
        EXPECT_TRUE(window.isVisible());
        answers.leaves = true;
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        processEventsFor(10);
        EXPECT_EQ(answers.asked, 2);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), c.home);
    }
}

// A close request while a dialog of ours is open (Ctrl+Q pressed in the dialog, or a close sent to the window)
// dismisses the dialog and then leaves through the pages' questions.
TEST_F(RootAppTest, ACloseRequestDismissesAnOpenDialogThenLeavesThroughThePages)
{
    struct Case {
        const char* name;
        std::function<void(RootApp&, QWidget& dialog)> request;
    };
    const Case cases[] = {
        {"Ctrl+Q in the dialog",
         [](RootApp&, QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier); }},
        {"a close sent to the window",
         [](RootApp& window, QWidget&) { QCoreApplication::postEvent(&window, new QCloseEvent); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RootApp window(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        LeaveAnswers answers{.leaves = true, .asked = 0, .whileAsked = {}};
        window.navigator().push(new GuardedPage(QStringLiteral("Vibration"), answers));
        processEventsFor(10);

        bool openAfterRequest = false;
        int askedWhileOpen = -1;
        sonvarex::testing::onNextModal([&](QWidget* dialog) {
            c.request(window, *dialog);
            processEventsFor(20);
            openAfterRequest = dialog->isVisible();
            askedWhileOpen = answers.asked;
            // Let a failing run end rather than wait on the dialog forever.
            if (openAfterRequest)
                static_cast<QDialog*>(dialog)->reject();
        });
        const auto chosen = showChoiceDialog(window.navigator().top(), QStringLiteral("Please select a sensor: "),
                                             {QStringLiteral("A"), QStringLiteral("B")}, {});
        processEventsFor(20);
        EXPECT_FALSE(openAfterRequest) << "the dialog goes at the request";
        EXPECT_EQ(chosen, std::nullopt);
        EXPECT_EQ(askedWhileOpen, 0) << "no page goes while its dialog's loop still runs";
        EXPECT_EQ(answers.asked, 1) << "the page had its say";
        EXPECT_FALSE(window.isVisible());
    }
}

// A second request (Ctrl+Q, or the desktop's close button that Qt held back behind the question) while the
// pages are still asked waits for their answer: it neither asks again nor takes the window from under them.
TEST_F(RootAppTest, ASecondCloseRequestWhileThePagesAreAskedWaitsForTheirAnswer)
{
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the page lets go" : "the page stays");
        RootApp window(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        LeaveAnswers answers{.leaves = leaves, .asked = 0, .whileAsked = {}};
        answers.whileAsked = [&] {
            if (answers.asked == 1)
                window.requestClose();
        };
        window.navigator().push(new GuardedPage(QStringLiteral("Vibration"), answers));
        processEventsFor(10);

        QCoreApplication::postEvent(&window, new QCloseEvent);
        processEventsFor(20);
        EXPECT_EQ(answers.asked, 1);
        EXPECT_EQ(window.navigator().depth(), leaves ? 1 : 2);
        if (!leaves) {
            EXPECT_TRUE(window.isVisible());
        }
    }
}

TEST_F(RootAppTest, OpensAtTheFirstSizeThenWhereItWasClosed)
{
    QRect left;
    {
        RootApp window(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
        const QRect available = window.screen()->availableGeometry();
        EXPECT_EQ(window.geometry(), firstWindowGeometry(available));
        window.show();
        window.setGeometry(QRect(available.topLeft() + QPoint(30, 40), QSize(500, 420)));
        processEventsFor(10);
        left = window.geometry();
        window.close();
    }
    RootApp again(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
    EXPECT_EQ(again.geometry(), left);
    // Kept among the desktop's settings, not in the data folder.
    EXPECT_TRUE(QFile::exists(settingsFolder.filePath(QStringLiteral("Sonvarex/Sonvarex.conf"))));
    EXPECT_FALSE(folder.exists("Sonvarex.conf"));
}

TEST_F(RootAppTest, TheEndOfTheSessionLeavesWithoutAQuestion)
{
    struct Case {
        const char* name;
        // Opens what waits on the user (or nothing) and has stopAndExit come while it does.
        std::function<void(RootApp&, LeaveAnswers&)> during;
    };
    const Case cases[] = {
        {"a page that would ask", [](RootApp& window, LeaveAnswers&) { window.stopAndExit(); }},
        {"an open dialog",
         [](RootApp& window, LeaveAnswers&) {
             sonvarex::testing::onNextModal([&window](QWidget* dialog) {
                 window.stopAndExit();
                 processEventsFor(20);
                 if (dialog->isVisible())
                     static_cast<QDialog*>(dialog)->reject();
             });
             showChoiceDialog(window.navigator().top(), QStringLiteral("Please select a sensor: "),
                              {QStringLiteral("A"), QStringLiteral("B")}, {});
         }},
        {"a close asking the page's question",
         [](RootApp& window, LeaveAnswers& answers) {
             answers.whileAsked = [&window] {
                 sonvarex::testing::onNextModal([&window](QWidget* dialog) {
                     window.stopAndExit();
                     processEventsFor(20);
                     if (dialog->isVisible())
                         static_cast<QDialog*>(dialog)->reject();
                 });
                 showConfirmDialog(window.navigator().top(), QStringLiteral("Notification"),
                                   QStringLiteral("Stop recording?"), QStringLiteral("Cancel"), QStringLiteral("OK"));
             };
             QCoreApplication::postEvent(&window, new QCloseEvent);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RootApp window(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        LeaveAnswers answers; // the page would stay
        window.navigator().push(new GuardedPage(QStringLiteral("Vibration"), answers));
        processEventsFor(10);
        const bool closeAsks = std::string_view(c.name).starts_with("a close");
        c.during(window, answers);
        EXPECT_TRUE(sonvarex::testing::waitUntil([&] { return !window.isVisible(); }, 2000));
        EXPECT_EQ(window.navigator().depth(), 1) << "every page was closed";
        EXPECT_EQ(answers.asked, closeAsks ? 1 : 0) << "no page was asked once the session ended";
        EXPECT_EQ(sonvarex::testing::pendingModalActions(), 0);
    }
}

// The app of the signal test below, as main runs it: a recording on the simulated accelerometer until a
// termination signal ends the event loop. A program of its own (this executable run again for this case only),
// since a forked copy of a process that has painted would wait forever on its painting threads, which a fork
// leaves behind. Run by itself, it skips.
constexpr const char* recordingAppDocuments = "SONVAREX_TEST_RECORDING_APP_DOCUMENTS";

TEST_F(RootAppTest, TheRecordingAppOfTheSignalTest)
{
    const char* documents = std::getenv(recordingAppDocuments);
    if (!documents)
        GTEST_SKIP() << "the program that ATerminationSignalStopsAndStoresTheRecordingThenExits runs";
    const std::filesystem::path given(documents);
    setDocumentsLookup([given]() -> std::optional<std::filesystem::path> { return given; });

    QtScheduler scheduler;
    AppServices services{scheduler,         fakes.urlLauncher, fakes.wakeLock, fakes.permissions,
                         fakes.explanationDialog, fakes.version, fakes.hostInfo,
                         MakerInfo{"maker.example.org", "+1 555 0100", "mail@maker.example.org"},
                         fakes.folderOpener};
    resetDevicePlugin();
    const auto plugin = std::make_shared<SimulatedDevicePlugin>(scheduler);
    registerMethodChannel(deviceMethodChannelName, plugin);
    registerMessageChannel(sampleMessageChannelName, plugin);
    plugin->loadDeviceText(simulatedAccelerometerSet, "test");
    int status = 1;
    {
        RootApp window(AppLocalizations::english(), services, defaultScreenFactory(services));
        window.show();
        const TerminationSignals endOfSession([&window](int) { window.stopAndExit(); });
        // Vibration once the home page has its sensor, the record button once the analysis runs, then a tick for
        // every step with frames recorded.
        QTimer steps;
        steps.callOnTimeout([&] {
            auto* page = dynamic_cast<AnalysisPage*>(window.navigator().top());
            if (!page) {
                if (window.session().deviceMonitor.current && !window.home().actionPending())
                    window.home().openTilePage(window.home().tiles().front());
                return;
            }
            RecordControlPanel* panel = page->recordPanel();
            const Recorder* recorder = panel ? panel->state().recorder() : nullptr;
            if (!recorder || !panel->state().analysis.running)
                return;
            if (!recorder->isRecording && recorder->samplesWritten == 0)
                panel->toggleRecording();
            else if (recorder->samplesWritten > 0)
                sonvarex::testing::tickParent();
        });
        steps.start(50);
        status = QApplication::exec();
    }
    clearPlatformChannels();
    resetDevicePlugin();
    EXPECT_EQ(status, 0);
}

// SIGTERM (a logout, a shutdown, kill) to the app while it records: it exits by itself, at once, with the
// recording stopped, stored and listed.
TEST_F(RootAppTest, ATerminationSignalStopsAndStoresTheRecordingThenExits)
{
    const std::string documents = folder.documents().string();
    const auto end = sonvarex::testing::signalChildAfterTicks(
        10, SIGTERM, std::chrono::seconds(5), [&documents](const std::function<void()>&) {
            ::setenv(recordingAppDocuments, documents.c_str(), 1);
            ::execl("/proc/self/exe", "app_tests", "--gtest_filter=RootAppTest.TheRecordingAppOfTheSignalTest",
                    static_cast<char*>(nullptr));
            return 127;
        });
    ASSERT_EQ(end.ticks, 10) << "the app recorded";
    EXPECT_FALSE(end.outlived) << "still running 5 s after the signal";
    EXPECT_TRUE(end.exited) << "ended by the signal's default action";
    EXPECT_EQ(end.exitStatus, 0);

    RecordStore listed;
    ASSERT_EQ(listed.allRecords().size(), 1u) << folder.read("records.json");
    const RecordInfo& record = *listed.allRecords().front();
    EXPECT_GT(microsecondsBetween(record.start, record.stop), 400'000) << "ten steps of 50 ms at least";
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(resolveRecordPath(record.dataFile)));
    EXPECT_EQ(reader.frameCount() * 1000 / record.freq, microsecondsBetween(record.start, record.stop) / 1000);
    for (const auto& entry : std::filesystem::directory_iterator(folder.data() / "records"))
        EXPECT_FALSE(entry.path().filename().string().ends_with("-.wav")) << "a temporary file is left";
}

} // namespace
} // namespace sonvarex::ui
