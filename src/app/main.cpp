// Sonvarex: the command line is read, the platform side registers its channels (real devices; --simulated adds
// the simulated set, as the home page's offer does later), then the window opens on the home page.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "ui/AppLocalizationsDelegate.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/DeviceBackends.h"
#include "app/DataFolderInUseDialog.h"
#include "app/DefaultScreenFactory.h"
#include "app/QtExplanationDialog.h"
#include "app/RootApp.h"
#include "app/ToolkitStart.h"
#include "ui/Theme.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "engine/record/RecordPaths.h"
#include "model/Console.h"
#include "qt/AppVersion.h"
#include "qt/BlockedCloseRequests.h"
#include "qt/DesktopFolderOpener.h"
#include "qt/DesktopPermissionService.h"
#include "qt/DesktopUrlLauncher.h"
#include "qt/HostInformation.h"
#include "qt/QtScheduler.h"
#include "qt/ScreenSaverWakeLock.h"
#include "qt/TerminationSignals.h"
#include "simulated/PlatformBackend.h"
#include "storage/DataFolder.h"
#include "storage/DataFolderLock.h"
#include "storage/FileIo.h"

using namespace sonvarex;
using namespace sonvarex::ui;

int main(int argc, char** argv)
{
    const AppLocalizations& localizations = AppLocalizationsDelegate::resolve(systemLocaleName());
    // Before the toolkit opens a display or anything touches the data folder: --help, --version and a mistyped
    // option end here, without either.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineOutcome commandLine =
        readCommandLine(arguments, localizations, AppVersion().versionInfo().version);
    std::fputs(commandLine.standardOutput.c_str(), stdout);
    std::fputs(commandLine.standardError.c_str(), stderr);
    if (!commandLine.start)
        return commandLine.exitStatus;
    // The simulated set reads its file from the environment, which the option stands for.
    if (!commandLine.start->deviceFile.empty())
        setenv(deviceFileVariable, commandLine.start->deviceFile.c_str(), 1);

    // Without a display Qt would abort and suggest reinstalling; the user reads what is missing instead.
    const DisplayEnvironment environment = displayEnvironment();
    if (const auto missing = noDisplayText(*commandLine.start, environment, localizations)) {
        std::fputs(missing->c_str(), stderr);
        return 1;
    }
    std::optional<ToolkitStartGuard> toolkitStart(std::in_place,
                                                  platformFailedText(*commandLine.start, environment, localizations));
    QApplication application(argc, argv);
    toolkitStart.reset();
    // Number texts never follow the desktop's locale; Qt sets it from the environment above.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Sonvarex"));
    applyTheme(application);

    QTranslator qtTexts;
    if (isChinese(localizations) &&
        qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // One instance per data folder: a second one would record into the same list. It ends before it touches
    // anything there.
    DataFolderLock folderLock;
    if (!folderLock.acquireDataFolder()) {
        consoleLine("Sonvarex already runs on the data folder " + folderLock.folder().string());
        showDataFolderInUseDialog(localizations, folderLock.folder());
        return 1;
    }
    // Only with the folder's lock held: a save of another instance would still be under way.
    removeStaleTemporaries(folderLock.folder(), std::chrono::minutes(1));
    try {
        removeStaleTemporaries(recordsFolder(), std::chrono::minutes(1)); // an import's copy
    } catch (const DataFolderError&) {
        // No data folder: the home page says so, and there is nothing to clean.
    }

    QtScheduler scheduler;
    int status = 0;
    {
        const auto devices = registerDeviceBackends(scheduler, simulatedDevicesAsked(commandLine.start->simulated));
        DesktopUrlLauncher urlLauncher;
        ScreenSaverWakeLock wakeLock;
        DesktopPermissionService permissions;
        QtExplanationDialog explanationDialog;
        AppVersion version;
        HostInformation hostInfo;
        DesktopFolderOpener folderOpener;
        // A run started without the simulated sensors offers them while no sensor is there.
        SimulatedSensorsOnRequest simulatedSensors(*devices, scheduler);
        AppServices services{scheduler, urlLauncher, wakeLock, permissions, explanationDialog,
                             version,   hostInfo,    defaultMakerInfo(), folderOpener, &simulatedSensors};
        {
            RootApp window(localizations, services, defaultScreenFactory(services));
            explanationDialog.setParentWidget(&window);
            window.show();
            const auto closeRequests = watchBlockedCloseRequests(*window.windowHandle(), [&window] { window.requestClose(); });
            // A logout, a shutdown or a kill stops and stores a recording as the close button does.
            const TerminationSignals endOfSession([&window](int signal) {
                consoleLine("Sonvarex stops on signal " + std::to_string(signal));
                window.stopAndExit();
            });
            try {
                status = QApplication::exec();
            } catch (const std::exception& e) {
                consoleLine(std::string("Sonvarex stopped: ") + e.what());
                status = 1;
            }
        }
        // The channels and the process-wide plugin hold the backends, which hold the scheduler's timers and the
        // capture thread.
        clearPlatformChannels();
        resetDevicePlugin();
    }
    return status;
}
