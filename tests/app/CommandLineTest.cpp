// The command line: what each line starts or ends with, its help in both languages, and the built application
// run as a user runs it, with no display and a fresh home.
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace sonvarex::ui {
namespace {

const std::vector<std::string> everyOption = {"--help", "--version", "--simulated", "--device-file"};
const std::string usage = "Usage: sonvarex [--help] [--version] [--simulated] [--device-file <file>]\n";

QStringList line(const std::vector<std::string>& arguments)
{
    QStringList list{QStringLiteral("/some/where/bin/sonvarex")};
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    return list;
}

bool holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(CommandLine, DecidesEachLine)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;                        // of an end at once
        std::optional<StartOptions> start; // of a start
        std::string out;                   // a part of the standard output
        std::string err;                   // a part of the standard error
    };
    const auto starts = [](bool simulated, std::string file, std::string platform = "", std::string display = "") {
        return StartOptions{simulated, std::move(file), std::move(platform), std::move(display)};
    };
    const Case cases[] = {
        {{}, 0, starts(false, ""), "", ""},
        {{"--simulated"}, 0, starts(true, ""), "", ""},
        {{"--device-file", "/tmp/set.json"}, 0, starts(true, "/tmp/set.json"), "", ""},
        {{"--device-file=relative/set.json"}, 0, starts(true, "relative/set.json"), "", ""},
        {{"--simulated", "--device-file", "a b.json"}, 0, starts(true, "a b.json"), "", ""},
        {{"--help"}, 0, std::nullopt, usage, ""},
        {{"-h", "--simulated"}, 0, std::nullopt, usage, ""},
        {{"--version"}, 0, std::nullopt, "Sonvarex 9.8.7\n", ""},
        {{"-v"}, 0, std::nullopt, "Sonvarex 9.8.7\n", ""},
        {{"--frobnicate"}, 2, std::nullopt, "", "sonvarex: unknown option '--frobnicate'\n" + usage},
        {{"-x"}, 2, std::nullopt, "", "sonvarex: unknown option '-x'\n" + usage},
        // A mistyped option is refused even beside --help: nothing it was meant to do is silently dropped.
        {{"--help", "--simualted"}, 2, std::nullopt, "", "unknown option '--simualted'"},
        {{"recording.wav"}, 2, std::nullopt, "", "sonvarex: unexpected argument 'recording.wav'\n" + usage},
        {{"--", "--help"}, 2, std::nullopt, "", "unexpected argument '--help'"},
        {{"--device-file"},
         2,
         std::nullopt,
         "",
         "sonvarex: the option '--device-file' needs a value: <file>\n" + usage},
        {{"--device-file="}, 2, std::nullopt, "", "the option '--device-file' needs a value"},
        {{"--simulated=yes"}, 2, std::nullopt, "", "sonvarex: the option '--simulated' takes no value\n" + usage},
        // Qt's own options are Qt's: they pass, with their values, in either dash form; ours beside them still count.
        {{"-platform", "offscreen"}, 0, starts(false, "", "offscreen"), "", ""},
        {{"--platform", "offscreen", "--simulated"}, 0, starts(true, "", "offscreen"), "", ""},
        {{"-display", ":3", "-style", "fusion"}, 0, starts(false, "", "", ":3"), "", ""},
        {{"-style=fusion", "-stylesheet=look.qss", "-reverse", "-widgetcount"}, 0, starts(false, ""), "", ""},
        {{"-qwindowgeometry", "800x600+0+0", "-qwindowtitle", "A b", "-platformtheme", "gtk3"},
         0,
         starts(false, ""),
         "",
         ""},
        {{"-platformpluginpath", "/p", "-plugin", "evdevtouch", "-session", "s1", "-name", "n"},
         0,
         starts(false, ""),
         "",
         ""},
        // A value that starts with a dash is still the option's, as Qt takes it.
        {{"-qwindowtitle", "--help"}, 0, starts(false, ""), "", ""},
        {{"-platform"}, 2, std::nullopt, "", "sonvarex: the option '-platform' needs a value: <name>\n" + usage},
        {{"-style"}, 2, std::nullopt, "", "the option '-style' needs a value"},
        // Ours unknown stay refused, named as typed, not cut into letters.
        {{"-plat", "offscreen"}, 2, std::nullopt, "", "sonvarex: unknown option '-plat'\n"},
        {{"-platform", "offscreen", "--frobnicate"}, 2, std::nullopt, "", "unknown option '--frobnicate'"},
        {{"--", "-platform", "offscreen"}, 2, std::nullopt, "", "unexpected argument '-platform'"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const CommandLineOutcome outcome = readCommandLine(line(c.arguments), AppLocalizations::english(), "9.8.7");
        ASSERT_EQ(outcome.start.has_value(), c.start.has_value());
        if (c.start) {
            EXPECT_EQ(outcome.start->simulated, c.start->simulated);
            EXPECT_EQ(outcome.start->deviceFile, c.start->deviceFile);
            EXPECT_EQ(outcome.start->platform, c.start->platform);
            EXPECT_EQ(outcome.start->display, c.start->display);
        } else {
            EXPECT_EQ(outcome.exitStatus, c.status);
        }
        EXPECT_TRUE(holds(outcome.standardOutput, c.out)) << outcome.standardOutput;
        EXPECT_TRUE(holds(outcome.standardError, c.err)) << outcome.standardError;
        if (c.out.empty()) {
            EXPECT_EQ(outcome.standardOutput, "");
        }
        if (c.err.empty()) {
            EXPECT_EQ(outcome.standardError, "");
        }
    }
}

TEST(CommandLine, HelpNamesEveryOptionTheVariableAndTheDataFolderInBothLanguages)
{
    for (const AppLocalizations* l : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
        SCOPED_TRACE(std::string(l->localeName()));
        const std::string help = readCommandLine(line({"--help"}), *l, "1.0").standardOutput;
        for (const auto& option : everyOption)
            EXPECT_TRUE(holds(help, "  " + option) || holds(help, ", " + option)) << option << "\n" << help;
        EXPECT_TRUE(holds(help, "SONVAREX_DEVICE_FILE"));
        EXPECT_TRUE(holds(help, "~/Documents/sonvarex"));
        EXPECT_TRUE(holds(help, "XDG_DOCUMENTS_DIR"));
    }
    const std::string chinese = readCommandLine(line({"--help"}), AppLocalizations::chinese(), "1.0").standardOutput;
    EXPECT_TRUE(holds(chinese, "用法：sonvarex")) << chinese;
    EXPECT_FALSE(holds(chinese, "Show this help")) << chinese;
}

TEST(CommandLine, EnglishHelpFitsAnEightyColumnTerminal)
{
    const std::string help = readCommandLine(line({"--help"}), AppLocalizations::english(), "1.0").standardOutput;
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the help ends with a line break";
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLine, ARefusalIsToldInChinese)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "sonvarex：未知选项“--frobnicate”\n用法：sonvarex"},
        {{"stray"}, "sonvarex：多余的参数“stray”\n"},
        {{"--device-file"}, "sonvarex：选项“--device-file”需要一个值：<file>\n"},
        {{"--simulated=1"}, "sonvarex：选项“--simulated”不带值\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const auto outcome = readCommandLine(line(c.arguments), AppLocalizations::chinese(), "1.0");
        EXPECT_EQ(outcome.exitStatus, commandLineMisuse);
        EXPECT_TRUE(holds(outcome.standardError, c.reason)) << outcome.standardError;
    }
}

TEST(CommandLine, HelpSaysQtsOwnOptionsPassToQt)
{
    const std::string english = readCommandLine(line({"--help"}), AppLocalizations::english(), "1.0").standardOutput;
    EXPECT_TRUE(holds(english, "-platform offscreen")) << english;
    const std::string chinese = readCommandLine(line({"--help"}), AppLocalizations::chinese(), "1.0").standardOutput;
    EXPECT_TRUE(holds(chinese, "Qt 自身的选项")) << chinese;
}

// A start the window cannot open for is told before the toolkit would abort: what is missing and what to do.
TEST(CommandLine, AStartWithNoDisplayIsToldBeforeTheToolkitTries)
{
    struct Case {
        const char* name;
        StartOptions start;
        DisplayEnvironment environment;
        bool told;
    };
    const Case cases[] = {
        {"nothing", {}, {}, true},
        {"an X display", {}, {"", ":0", ""}, false},
        {"a Wayland display", {}, {"", "", "wayland-0"}, false},
        {"the platform in the environment", {}, {"offscreen", "", ""}, false},
        {"the platform on the command line", {false, "", "offscreen", ""}, {}, false},
        {"the display on the command line", {false, "", "", ":3"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = noDisplayText(c.start, c.environment, AppLocalizations::english());
        ASSERT_EQ(text.has_value(), c.told);
        if (!text)
            continue;
        EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 1) << *text;
        EXPECT_EQ(text->back(), '\n');
        EXPECT_EQ(text->rfind("sonvarex: ", 0), 0u) << *text;
        for (const char* part : {"DISPLAY", "desktop session", "xvfb-run sonvarex", "-platform offscreen"})
            EXPECT_TRUE(holds(*text, part)) << part << ": " << *text;
    }
    const auto chinese = noDisplayText({}, {}, AppLocalizations::chinese());
    ASSERT_TRUE(chinese);
    EXPECT_TRUE(holds(*chinese, "sonvarex：")) << *chinese;
    EXPECT_TRUE(holds(*chinese, "xvfb-run sonvarex")) << *chinese;
}

TEST(CommandLine, AWindowSystemThatCannotBeReachedIsNamed)
{
    struct Case {
        StartOptions start;
        DisplayEnvironment environment;
        std::string named;
    };
    const Case cases[] = {
        {{}, {"", ":1999", ""}, "the display :1999"},
        {{false, "", "", ":7"}, {"", ":1999", ""}, "the display :7"},
        {{false, "", "wayland", ""}, {"xcb", ":0", ""}, "Qt's platform \"wayland\""},
        {{}, {"eglfs", "", ""}, "Qt's platform \"eglfs\""},
        {{}, {"", "", "wayland-0"}, "the display wayland-0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const std::string text = platformFailedText(c.start, c.environment, AppLocalizations::english());
        EXPECT_TRUE(holds(text, c.named)) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_TRUE(holds(text, "-platform offscreen")) << text;
    }
    EXPECT_TRUE(holds(platformFailedText({}, {"", ":1999", ""}, AppLocalizations::chinese()), "显示 :1999"));
}

// The built application, with no display at all: a line that ends at once must end before the toolkit would
// look for one (it would abort without), and before the data folder is made.
struct Run {
    int status = -1;
    bool finished = false;
    std::string out;
    std::string err;
};

QProcessEnvironment withoutDisplay(const QString& home, const QString& language)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "LC_ALL",
                             "LC_MESSAGES", "SONVAREX_DEVICE_FILE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LANG"), language);
    return environment;
}

TEST(SonvarexCommand, EndsAtOnceWithNoDisplayAndNoDataFolder)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* language;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, "C.UTF-8", 0, usage, ""},
        {{"--version"}, "C.UTF-8", 0, std::string("Sonvarex ") + SONVAREX_PROJECT_VERSION + "\n", ""},
        {{"--frobnicate"}, "C.UTF-8", 2, "", "sonvarex: unknown option '--frobnicate'\n" + usage},
        {{"--simulated", "stray"}, "C.UTF-8", 2, "", "sonvarex: unexpected argument 'stray'\n" + usage},
        {{"--device-file"}, "C.UTF-8", 2, "", "needs a value"},
        {{"--frobnicate"}, "zh_CN.UTF-8", 2, "", "sonvarex：未知选项“--frobnicate”\n"},
        // A start with nowhere to open the window: one line and status 1, not the toolkit's abort.
        {{}, "C.UTF-8", 1, "", "sonvarex: no display to open the window on"},
        {{"--simulated"}, "zh_CN.UTF-8", 1, "", "sonvarex：没有可打开窗口的显示"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown + " " + c.language);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess process;
        process.setProcessEnvironment(withoutDisplay(home.path(), QString::fromLatin1(c.language)));
        process.start(QStringLiteral(SONVAREX_APPLICATION), line(c.arguments).mid(1));
        ASSERT_TRUE(process.waitForFinished(60000)) << "still running: it opened the application";
        const std::string out = process.readAllStandardOutput().toStdString();
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(process.exitCode(), c.status) << err;
        if (c.out.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        }
        if (c.err.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_TRUE(holds(err, c.err)) << err;
        }
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Documents/sonvarex"))));
        EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << "nothing written into the home";
    }
}

// A display that is named but not there: the toolkit's platform cannot start, which it would end with an abort
// and a text about reinstalling.
TEST(SonvarexCommand, AWindowSystemThatCannotBeReachedEndsWithOneLine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = withoutDisplay(home.path(), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":1999"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SONVAREX_APPLICATION), QStringList());
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(process.exitCode(), 1) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("sonvarex: ", 0), 0u) << err;
    EXPECT_TRUE(holds(err, "the display :1999")) << err;
    EXPECT_FALSE(holds(err, "Reinstalling")) << err;
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Documents/sonvarex"))));
}

// The device file named, on the platform either way Qt takes it: the environment or its own option.
TEST(SonvarexCommand, StartsWithTheDeviceFileItNames)
{
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option ? "-platform offscreen" : "QT_QPA_PLATFORM=offscreen");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString deviceFile = home.filePath(QStringLiteral("no such set.json"));
        QProcessEnvironment environment = withoutDisplay(home.path(), QStringLiteral("C.UTF-8"));
        QStringList arguments{QStringLiteral("--device-file"), deviceFile};
        if (option)
            arguments << QStringLiteral("-platform") << QStringLiteral("offscreen");
        else
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(SONVAREX_APPLICATION), arguments);
        ASSERT_TRUE(process.waitForStarted());
        // The simulated set reports the file it could not open: the option reached it.
        const std::string expected = "Simulated devices: cannot open " + deviceFile.toStdString();
        std::string err;
        while (!holds(err, expected) && process.state() == QProcess::Running && process.waitForReadyRead(60000))
            err += process.readAllStandardError().toStdString();
        EXPECT_TRUE(holds(err, expected)) << err;
        EXPECT_TRUE(QFileInfo(home.filePath(QStringLiteral("Documents/sonvarex"))).isDir());
        // Its end on a signal is the window's own matter, tested with it; here it may not have its handler yet.
        process.kill();
        process.waitForFinished(60000);
    }
}

} // namespace
} // namespace sonvarex::ui
