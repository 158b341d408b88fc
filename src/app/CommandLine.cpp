/*
 * Turns the program's arguments into start options, a text to print, or a refusal with an exit
 * status, and words the messages for a missing or failing display. readCommandLine first sets
 * aside the options that belong to Qt, keeping only the platform and display values, and parses
 * the rest with QCommandLineParser. One Options object feeds the parser, the usage line and the
 * help table, so the three stay in step. The display texts use the kept values together with the
 * environment, the command line coming first.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "simulated/PlatformBackend.h"

namespace sonvarex::ui {

namespace {

// The installed command, whatever path started it: the usage the manual page and the user read.
constexpr std::string_view programName = "sonvarex";

QString text(std::string_view utf8)
{
    // The size is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// The program's own options, kept as members so that readCommandLine can ask for each by name.
struct Options {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption simulated;
    QCommandLineOption deviceFile;

    // The pointers lead into this object and must not outlive it. Their order is the order in the
    // usage line and the help; an option missing here is neither parsed nor shown.
    std::vector<const QCommandLineOption*> all() const { return {&help, &version, &simulated, &deviceFile}; }
};

// The long name stands last in each list, since usageLine shows the last one. An option takes a
// value exactly when it has a value name, as "file" here; valueOf and the error messages rely on
// that too.
Options optionsIn(const AppLocalizations& l)
{
    const std::string variable = deviceFileVariable;
    return {
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           text(localized(l, "Show this help and end.", "显示本帮助后退出。"))),
        QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                           text(localized(l, "Show the version and end.", "显示版本后退出。"))),
        QCommandLineOption(QStringLiteral("simulated"), text(localized(l, "Add the simulated sensors to the real ones.",
                                                                       "在真实传感器之外加入模拟传感器。"))),
        QCommandLineOption(
            QStringLiteral("device-file"),
            text(localized(l, "Take the simulated sensors from <file>, as ", "从 <file> 读取模拟传感器，与 ")) +
                text(variable) +
                text(
                    localized(l, " does, and add them as --simulated does.", " 相同，并像 --simulated 一样加入它们。")),
            QStringLiteral("file")),
    };
}

// The options QGuiApplication, QApplication and the X11 platform take from the command line themselves, with
// one dash or two; valueName: what follows as the option's value, none for a flag. -style, -stylesheet and
// -qmljsdebugger also take it after "=".
struct QtOption {
    const char* name;
    const char* valueName;
};
constexpr QtOption qtOptions[] = {
    {"platform", "name"},
    {"platformpluginpath", "path"},
    {"platformtheme", "name"},
    {"plugin", "name"},
    {"qwindowgeometry", "geometry"},
    {"geometry", "geometry"},
    {"qwindowtitle", "title"},
    {"title", "title"},
    {"qwindowicon", "icon"},
    {"icon", "icon"},
    {"session", "id"},
    {"display", "display"},
    {"name", "name"},
    {"visual", "id"},
    {"style", "style"},
    {"stylesheet", "file"},
    {"qmljsdebugger", "port"},
    {"reverse", nullptr},
    {"widgetcount", nullptr},
    {"nograb", nullptr},
    {"dograb", nullptr},
};

// Strips one dash or two and compares the whole name: "-display" and "--display" match,
// "-displays" and "-style=x" do not. Returns an entry of the static table, or null when the
// argument is not one of Qt's.
const QtOption* qtOptionNamed(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    for (const QtOption& option : qtOptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// The three forms that carry their value in the same argument, with one dash or two, as "-style=x"
// or "--style=x". No argument after them belongs to them.
bool isQtValueAfterEquals(const QString& argument)
{
    for (const char* name : {"-style=", "-stylesheet=", "-qmljsdebugger="})
        if (argument.startsWith(QLatin1String(name)) || argument.startsWith(QLatin1Char('-') + QLatin1String(name)))
            return true;
    return false;
}

// One letter gets one dash, a longer name two: "h" gives "-h" and "help" gives "--help".
QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString valueOf(const QCommandLineOption& option)
{
    return option.valueName().isEmpty() ? QString() : QStringLiteral(" <") + option.valueName() + QStringLiteral(">");
}

QString usageLine(const Options& options, const AppLocalizations& l)
{
    QString line = text(localized(l, "Usage: ", "用法：")) + text(programName);
    for (const QCommandLineOption* option : options.all())
        line += QStringLiteral(" [") + dashed(option->names().constLast()) + valueOf(*option) + QStringLiteral("]");
    return line + QLatin1Char('\n');
}

// Two columns, what is typed and what it does, the second wrapped at spaces to fit a terminal of 80 columns.
QString table(const std::vector<std::pair<QString, QString>>& rows)
{
    // One less than the terminal's width, so that a full line does not reach the last column.
    constexpr qsizetype lineWidth = 79;
    qsizetype width = 0;
    for (const auto& [left, right] : rows)
        width = std::max(width, left.size());
    const qsizetype indent = 2 + width + 2;
    QString out;
    for (const auto& [left, right] : rows) {
        QString line = QStringLiteral("  ") + left.leftJustified(width + 2);
        qsizetype used = indent;
        bool first = true;
        for (const QString& word : right.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the space before the word. A word that is first on its line is not wrapped,
            // so one too long for the column runs over instead of leaving an empty line before it.
            if (!first && used + 1 + word.size() > lineWidth) {
                out += line + QLatin1Char('\n');
                line = QString(indent, QLatin1Char(' '));
                used = indent;
                first = true;
            }
            if (!first) {
                line += QLatin1Char(' ');
                ++used;
            }
            line += word;
            used += word.size();
            first = false;
        }
        // Writes the line still being filled. A row without a description thus still shows its
        // left column.
        out += line + QLatin1Char('\n');
    }
    return out;
}

// Builds one row per option, with its names joined as "-h, --help". Each of the three tables is
// laid out by its own call, so their second columns start at different places.
QString helpText(const Options& options, const AppLocalizations& l)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const QCommandLineOption* option : options.all()) {
        QStringList names;
        for (const QString& name : option->names())
            names << dashed(name);
        rows.emplace_back(names.join(QStringLiteral(", ")) + valueOf(*option), option->description());
    }
    const QString folder = QStringLiteral("~/Documents/sonvarex");
    return usageLine(options, l) +
           text(localized(l,
                          "Measure, record and analyse vibration and sound with USB sensors that present\n"
                          "themselves as audio inputs.\n",
                          "用以音频输入方式接入的USB传感器测量、记录和分析振动与声音。\n")) +
           QLatin1Char('\n') + text(localized(l, "Options:\n", "选项：\n")) + table(rows) +
           text(localized(l, "Qt's own options, such as -platform offscreen, -style or -display, go to Qt.\n",
                          "Qt 自身的选项（如 -platform offscreen、-style 或 -display）交给 Qt 处理。\n")) +
           QLatin1Char('\n') + text(localized(l, "Environment:\n", "环境变量：\n")) +
           table({{text(deviceFileVariable),
                   text(localized(l,
                                  "A device file of simulated sensors, used as --device-file is when that "
                                  "option is not given.",
                                  "模拟传感器的设备文件；未给出 --device-file 时按它的方式使用。"))}}) +
           QLatin1Char('\n') + text(localized(l, "Files:\n", "文件：\n")) +
           table({{folder, text(localized(
                               l,
                               "The data folder: the sensors, transducers, triggers, calibration schedules, settings "
                               "and records; in the Documents folder the desktop names "
                               "(XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs), else in ~/Documents.",
                               "数据文件夹：传感器、换能器、触发器、校准计划、设置和记录；位于桌面指定的文档文件夹"
                               "（~/.config/user-dirs.dirs 中的 XDG_DOCUMENTS_DIR），否则位于 ~/Documents。"))}});
}

// The option Qt's error text quotes, as the user typed it; that text is English here, before any translator is
// installed, and only the name is taken from it.
QString quotedName(const QString& errorText)
{
    // Splits at single quotes and takes the second part: "Missing value after '--device-file'."
    // gives "--device-file". A text without quotes gives an empty name.
    return errorText.section(QLatin1Char('\''), 1, 1);
}

// An unknown option's name as it was typed, with its dashes: "-plat" or "--plat".
QString typedAs(const QStringList& arguments, const QString& name)
{
    // Starts at 1 to pass over the program's name. What follows "=" is cut off before comparing,
    // so "--colour=red" is found for the name "colour" and shown as "--colour".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString typed = arguments[i].section(QLatin1Char('='), 0, 0);
        if (typed.startsWith(QLatin1Char('-')) &&
            QString(typed).remove(QRegularExpression(QStringLiteral("^--?"))) == name)
            return typed;
    }
    // Reached when no argument matches the name; the usual dashes are then put before it.
    return dashed(name);
}

// Accepts the name with or without dashes, short or long, and returns null when none of the
// program's options has it. The result points into options.
const QCommandLineOption* optionNamed(const Options& options, QString name)
{
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    for (const QCommandLineOption* option : options.all())
        if (option->names().contains(name))
            return option;
    return nullptr;
}

// The common end of all refusals: the reason, the usage line and a pointer to --help go to
// standard error with the misuse status. Nothing is put into start. The reason is a phrase without
// a line end, as that is added here.
CommandLineOutcome refused(const Options& options, const AppLocalizations& l, const QString& reason)
{
    CommandLineOutcome outcome;
    outcome.exitStatus = commandLineMisuse;
    outcome.standardError = utf8(text(programName) + text(localized(l, ": ", "：")) + reason + QLatin1Char('\n') +
                                 usageLine(options, l) + text(localized(l, "Try '", "运行“")) + text(programName) +
                                 text(localized(l, " --help' for every option.\n", " --help”查看全部选项。\n")));
    return outcome;
}

QString quoted(const AppLocalizations& l, const QString& s)
{
    return text(localized(l, "'", "“")) + s + text(localized(l, "'", "”"));
}

// For an option of the program's own that has a value name. typed is quoted as it stands, so the
// caller supplies the dashes.
CommandLineOutcome valueMissing(const Options& options, const AppLocalizations& l, const QString& typed,
                                const QCommandLineOption& option)
{
    return refused(options, l,
                   text(localized(l, "the option ", "选项")) + quoted(l, typed) +
                       text(localized(l, " needs a value: <", "需要一个值：<")) + option.valueName() +
                       QLatin1Char('>'));
}

} // namespace

CommandLineOutcome readCommandLine(const QStringList& arguments, const AppLocalizations& l, std::string_view version)
{
    const Options options = optionsIn(l);
    QCommandLineParser parser;
    // "-plat" is refused as typed, not as the letters "-p", "-l", ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser only has to recognise the options. Its built-in help and version are not used, as
    // those texts are made here in the user's language.
    for (const QCommandLineOption* option : options.all())
        parser.addOption(*option);

    // Qt's own options are left to Qt, which reads them again from the process's arguments.
    QStringList ours;
    // Filled while Qt's options are sorted out, and completed with the program's own options after
    // parsing.
    StartOptions start;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The parser takes the first entry for the program's name and skips it, so it has to stay
        // in the list.
        if (i == 0) {
            ours << argument;
            continue;
        }
        // After "--" every argument is a stray one of ours.
        if (argument == QStringLiteral("--")) {
            // The "--" goes along, so the parser takes what follows as positional even with a dash
            // in front: "-- -style" is refused as the unexpected argument "-style".
            ours << arguments.mid(i);
            break;
        }
        // Left out of ours, where the parser would refuse it as unknown.
        if (isQtValueAfterEquals(argument))
            continue;
        const QtOption* qt = qtOptionNamed(argument);
        if (!qt) {
            ours << argument;
            continue;
        }
        if (!qt->valueName)
            continue;
        // Checked before the next argument is read, as a Qt option in last place has none.
        if (i + 1 >= arguments.size())
            return refused(options, l,
                           text(localized(l, "the option ", "选项")) + quoted(l, argument) +
                               text(localized(l, " needs a value: <", "需要一个值：<")) + QLatin1String(qt->valueName) +
                               QLatin1Char('>'));
        // Stepping i over the value keeps it from being refused later as a stray argument. It is
        // taken whatever it looks like: "-display --help" names a display "--help" and shows no
        // help.
        const std::string value = utf8(arguments[++i]);
        // Only these two are kept, for the display messages; the values of the others are passed
        // over. If one is given twice, the last counts.
        if (qstrcmp(qt->name, "platform") == 0)
            start.platform = value;
        else if (qstrcmp(qt->name, "display") == 0)
            start.display = value;
    }

    // parse reports failure to the caller, where process would print a message and end the program
    // itself.
    if (!parser.parse(ours)) {
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
            return refused(options, l,
                           text(localized(l, "unknown option ", "未知选项")) +
                               quoted(l, typedAs(ours, unknown.constFirst())));
        // With unknown names dealt with, the failure is about a known option: one with a value
        // name lacks its value, and a flag such as "--help=x" was given one.
        const QString name = quotedName(parser.errorText());
        const QCommandLineOption* option = optionNamed(options, name);
        if (option && !option->valueName().isEmpty())
            return valueMissing(options, l, name, *option);
        return refused(options, l,
                       text(localized(l, "the option ", "选项")) + quoted(l, name) +
                           text(localized(l, " takes no value", "不带值")));
    }
    // The program takes no plain arguments, so the first one found is named and refused.
    if (!parser.positionalArguments().isEmpty())
        return refused(options, l,
                       text(localized(l, "unexpected argument ", "多余的参数")) +
                           quoted(l, parser.positionalArguments().constFirst()));

    CommandLineOutcome outcome;
    // Help comes before version when both are given. Errors come before either, so "--help" beside
    // an unknown option is refused. In both cases start is left alone, as there is only text to
    // print.
    if (parser.isSet(options.help)) {
        outcome.standardOutput = utf8(helpText(options, l));
        return outcome;
    }
    if (parser.isSet(options.version)) {
        outcome.standardOutput = "Sonvarex " + std::string(version) + "\n";
        return outcome;
    }
    // The value is empty both when the option is absent and when it was given as "--device-file=",
    // so isSet has to tell the two apart.
    start.deviceFile = utf8(parser.value(options.deviceFile));
    // An empty name would leave the simulated set to the environment, unlike what was typed.
    if (parser.isSet(options.deviceFile) && start.deviceFile.empty())
        return valueMissing(options, l, dashed(options.deviceFile.names().constFirst()), options.deviceFile);
    // A device file is enough by itself: "--device-file a.json" turns the simulated sensors on
    // without "--simulated".
    start.simulated = parser.isSet(options.simulated) || !start.deviceFile.empty();
    outcome.start = start;
    return outcome;
}

DisplayEnvironment displayEnvironment()
{
    const auto variable = [](const char* name) {
        // getenv gives null for an unset variable. Unset and empty both become "" here, and the
        // functions below treat the two alike.
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY")};
}

namespace {

// The advice that ends both display messages. It starts with the colon and brings the line end, so
// it must come last.
std::string whatToDo(const AppLocalizations& l)
{
    return std::string(localized(l,
                                 ": run it in a desktop session, as xvfb-run sonvarex, or with -platform offscreen.\n",
                                 "：请在桌面会话中运行，或以 xvfb-run sonvarex 运行，或加上 -platform offscreen。\n"));
}

} // namespace

std::optional<std::string> noDisplayText(const StartOptions& start, const DisplayEnvironment& environment,
                                         const AppLocalizations& l)
{
    // One named platform or display, from the command line or the environment, is enough to let
    // the start go on. No value then only means that trying makes sense; a display that fails to
    // open is worded by platformFailedText.
    if (!start.platform.empty() || !environment.platform.empty() || !start.display.empty() ||
        !environment.display.empty() || !environment.waylandDisplay.empty())
        return std::nullopt;
    return std::string(programName) +
           std::string(localized(l, ": no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)",
                                 "：没有可打开窗口的显示（未设置 DISPLAY 和 WAYLAND_DISPLAY）")) +
           whatToDo(l);
}

std::string platformFailedText(const StartOptions& start, const DisplayEnvironment& environment,
                               const AppLocalizations& l)
{
    // The command line goes before the environment. Both branches are existing strings, so the
    // reference binds to one of them and no copy is made.
    const std::string& platform = !start.platform.empty() ? start.platform : environment.platform;
    // Falls through to the Wayland display last, which may be empty too.
    const std::string& display = !start.display.empty()         ? start.display
                                 : !environment.display.empty() ? environment.display
                                                                : environment.waylandDisplay;
    // Platform "offscreen" is named itself, even with a display set. Platform "xcb", or none, with
    // display ":0" names the display ":0". With neither a display nor another platform the text
    // speaks of the window system. Testing for the prefix "xcb" also covers a platform given with
    // parameters after its name.
    std::string named;
    // A platform named other than X11's is what failed; otherwise the display it was to open.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0)
        named =
            std::string(localized(l, "Qt's platform \"", "Qt 平台“")) + platform + std::string(localized(l, "\"", "”"));
    else if (!display.empty())
        named = std::string(localized(l, "the display ", "显示 ")) + display;
    else
        named = localized(l, "the window system", "窗口系统");
    return std::string(programName) + std::string(localized(l, ": ", "：")) + named +
           std::string(localized(l, " could not be opened, so the window cannot open", " 无法打开，因此无法打开窗口")) +
           whatToDo(l);
}

} // namespace sonvarex::ui
