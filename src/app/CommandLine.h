#pragma once
// What the command line asks of a start: the options the window opens with, or an end at once with its status
// and texts. Decided before any window, display or file is touched, so --help and --version need no display.

#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

#include "model/AppLocalizations.h"

namespace sonvarex::ui {

struct StartOptions {
    bool simulated = false; // the simulated set beside the real devices
    std::string deviceFile; // the simulated set's device file; empty when the command line names none
    // Qt's -platform and -display as given (Qt takes them, and its other options, from the command line itself);
    // empty when not given.
    std::string platform;
    std::string display;
};

struct CommandLineOutcome {
    std::optional<StartOptions> start; // none: the process ends with exitStatus
    int exitStatus = 0;
    std::string standardOutput;
    std::string standardError;
};

// Status of an unknown option, a missing value or a stray argument, as command-line tools use it.
inline constexpr int commandLineMisuse = 2;

// arguments as the process got them, the program first; version is the text after "Sonvarex ".
CommandLineOutcome readCommandLine(const QStringList& arguments, const AppLocalizations& localizations,
                                   std::string_view version);

// What the toolkit opens its window on besides the command line: QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY.
struct DisplayEnvironment {
    std::string platform;
    std::string display;
    std::string waylandDisplay;
};
DisplayEnvironment displayEnvironment();

// The line told when no platform is named and no display is there, where the toolkit would abort; none when the
// window may open.
std::optional<std::string> noDisplayText(const StartOptions& start, const DisplayEnvironment& environment,
                                         const AppLocalizations& localizations);
// The line told when the toolkit's platform could not be started: the display or the platform it was asked for.
std::string platformFailedText(const StartOptions& start, const DisplayEnvironment& environment,
                               const AppLocalizations& localizations);

} // namespace sonvarex::ui
