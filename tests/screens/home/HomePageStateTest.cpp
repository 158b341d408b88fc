/*
 * Checks the decisions and texts behind the home page without showing it. The first part arranges
 * a device monitor and asks whether a tile may open, whether simulated sensors are offered and
 * whether a sensor checked earlier is still the same one. The second part builds the results of a
 * start, such as recovered recordings, files read in part or a folder that cannot be written, and
 * compares the messages in English and Chinese word for word. The last test joins those messages
 * into the ordered list of start notices.
 */
#include "screens/home/HomePageState.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "engine/ManualScheduler.h"
#include "engine/record/RecordFiles.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

// A connected sensor with two enabled inputs.
struct Home {
    // Puts the sensor straight into the monitor, so no device search or timer has to run. The
    // inputs keep their default values, which count as enabled.
    Home()
    {
        auto sensor = std::make_shared<Sensor>();
        sensor->deviceType = DeviceType::Sensor;
        sensor->inputs.resize(2);
        monitor.current = sensor;
        monitor.disconnected = false;
    }

    // Members are built in the order they are declared: the monitor refers to the store and the
    // scheduler, and the state to the monitor, so this order must stay.
    ManualScheduler scheduler;
    SensorStore store;
    DeviceMonitor monitor{store, scheduler};
    HomePageState state{monitor};
};

// Home is a separate base and not part of the fixture, so that a test can also make further ones
// of its own, as the table of tile checks does for each case.
class HomePageStateTest : public testing::DataFolderTest, public Home {};

TEST_F(HomePageStateTest, ATileOpensOnlyWhenWhatItNeedsIsThere)
{
    // Three kinds of tile: one that needs everything, one that needs a sensor but works with it
    // unplugged, and one that needs nothing.
    const TileNeeds live{true, true, true};
    const TileNeeds offline{true, false, false};
    const TileNeeds none{};
    struct Case {
        const char* name;
        std::function<void(DeviceMonitor&)> arrange;
        TileNeeds needs;
        const char* message; // nullptr: it may open
    };
    // Each case changes one thing in a ready monitor, so the message can have only that cause. The
    // cases with a null message show that the same state does not stop a tile with fewer needs.
    const std::vector<Case> cases{
        {"ready", [](DeviceMonitor&) {}, live, nullptr},
        {"no sensor", [](DeviceMonitor& m) { m.current = nullptr; }, live, "Please plugin sensor"},
        {"no sensor, tile needs none", [](DeviceMonitor& m) { m.current = nullptr; }, none, nullptr},
        {"inputs disabled",
         [](DeviceMonitor& m) {
             for (auto& input : m.current->inputs)
                 input.enabled = false;
         },
         live, "No enabled input in current sensor!"},
        {"disconnected", [](DeviceMonitor& m) { m.disconnected = true; }, live, "Sensor disconnected"},
        {"disconnected, tile needs no connection", [](DeviceMonitor& m) { m.disconnected = true; }, offline, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The arranging function changes the monitor and even the sensor's inputs, so a shared one
        // would carry one case's state into the next.
        Home fresh;
        c.arrange(fresh.monitor);
        const auto message = fresh.state.tileCheckMessage(c.needs, AppLocalizations::english());
        // An absent message is the sign that the tile may open, so the two outcomes need different
        // checks; a null text could not be compared with a string.
        if (c.message)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_FALSE(message);
    }
}

// With no sensor, a tile that needs one offers the simulated sensors while the run can add them.
TEST_F(HomePageStateTest, ATileThatNeedsASensorOffersTheSimulatedOnesWhenThereIsNone)
{
    // Only addable matters here: the state asks whether sensors can be added and leaves the adding
    // to others, so add just returns a count of 0.
    struct Offered : SimulatedSensors {
        bool addable() const override { return canAdd; }
        std::size_t add() override { return 0; }
        bool canAdd = true;
    } simulated;
    const TileNeeds live{true, true, true};
    // The offer needs four things at once: no current sensor, a tile that needs one, an object for
    // simulated sensors, and that object still able to add. Each refusal below lacks exactly one
    // of them.
    EXPECT_FALSE(state.offersSimulatedSensors(live, &simulated)) << "a sensor is there";
    monitor.current = nullptr;
    EXPECT_TRUE(state.offersSimulatedSensors(live, &simulated));
    EXPECT_FALSE(state.offersSimulatedSensors(TileNeeds{}, &simulated)) << "the records need no sensor";
    EXPECT_FALSE(state.offersSimulatedSensors(live, nullptr));
    simulated.canAdd = false;
    EXPECT_FALSE(state.offersSimulatedSensors(live, &simulated)) << "already added";
}

TEST_F(HomePageStateTest, ThePageIsForTheSensorCheckedAtTheTapOnly)
{
    const TileNeeds live{true, true, true};
    // Keeps the very object the tap was checked against; holding this pointer also keeps the
    // sensor alive after the monitor drops it.
    const SensorPtr checked = monitor.current;
    EXPECT_FALSE(state.recheckMessage(live, checked, AppLocalizations::english()));

    monitor.disconnected = true;
    EXPECT_EQ(state.recheckMessage(live, checked, AppLocalizations::english()), "Sensor disconnected");
    // Connected again, so that the next message is about the exchanged sensor and not about the
    // connection.
    monitor.disconnected = false;

    // An equal copy is another sensor: its inputs could differ from what the user saw.
    monitor.current = std::make_shared<Sensor>(*checked);
    EXPECT_EQ(state.recheckMessage(live, checked, AppLocalizations::english()),
              "The sensor changed. Please try again.");
    EXPECT_EQ(state.sensorChangedMessage(checked, AppLocalizations::chinese()), "传感器已更换，请重试。");
    // With nothing plugged in, the missing sensor is told rather than a change, though the current
    // one differs from the checked one here too.
    monitor.current = nullptr;
    EXPECT_EQ(state.sensorChangedMessage(checked, AppLocalizations::english()), "Please plugin sensor");
}

// beginAction both asks and claims: it returns true to the caller that gets the turn and false
// until endAction gives it back. A caller that was refused must not call endAction, or it would
// end the other's turn.
TEST_F(HomePageStateTest, OneActionAtATime)
{
    EXPECT_TRUE(state.beginAction());
    EXPECT_FALSE(state.beginAction());
    EXPECT_TRUE(state.actionPending());
    state.endAction();
    EXPECT_FALSE(state.actionPending());
    EXPECT_TRUE(state.beginAction());
}

// The recordings a start recovered, each named with its start and length, and why the list could not be written.
TEST(RecoveredRecordingsNotice, NamesEachRecordAndWhyTheListWasNotWrittenInBothLanguages)
{
    // The stop time is worked out from the start, as the notice shows the time between the two. A
    // start at 08:01:02.500 with 31,900 ms stops at 08:01:34.400.
    const auto record = [](std::string name, LocalDateTime start, std::int64_t lengthMs) {
        auto info = std::make_shared<RecordInfo>();
        info->name = std::move(name);
        info->start = start;
        info->stop = addMilliseconds(start, lengthMs);
        return info;
    };
    RecordRecovery two;
    // Shown times drop the part below a second: 31,900 ms reads 00:00:31, not 32, and the start
    // reads 08:01:02. The other length is 3600 + 120 + 3 seconds, so 01:02:03.
    two.adopted = {record("Record 4", {2026, 12, 17, 8, 1, 2, 500, 0}, 31'900),
                   record("Record 5", {2026, 12, 17, 9, 0, 0, 0, 0}, 3'723'000)};
    RecordRecovery one;
    one.adopted = {two.adopted[0]};
    // A copy of the single recovery, so the only difference from the listed case is that saving
    // the list failed.
    RecordRecovery unlisted = one;
    unlisted.listSaved = false;
    // The page's words for the failure come from the error code, not from this text: ENOSPC
    // becomes "no space left on the disk", and neither the path nor the system's own sentence is
    // shown.
    unlisted.listFailure = CausedError("Cannot create file, path = '/data/records.json' (OS Error: No space left "
                                       "on device, errno = 28)",
                                       ENOSPC);
    RecordRecovery unlistedWhyUnknown = one;
    // The failure keeps its default value, so the notice has to end the sentence after "could not
    // be saved" without a colon or a cause.
    unlistedWhyUnknown.listSaved = false;

    struct Case {
        const char* what;
        const RecordRecovery* recovery;
        const AppLocalizations* page;
        std::string text;
    };
    const AppLocalizations& en = AppLocalizations::english();
    const AppLocalizations& zh = AppLocalizations::chinese();
    // The expected texts also fix the wording by number: two recordings give "were recovered" and
    // "They are", one gives "was recovered" and "It is". When the list was not saved, the closing
    // line says where the file stays instead.
    const Case cases[] = {
        {"two, listed", &two, &en,
         "2 interrupted recordings were recovered:\n"
         "Record 4, started 2026-12-17 08:01:02, length 00:00:31\n"
         "Record 5, started 2026-12-17 09:00:00, length 01:02:03\n\n"
         "They are in the records list."},
        {"two, listed", &two, &zh,
         "已恢复 2 个中断的录制：\n"
         "Record 4，开始于 2026-12-17 08:01:02，时长 00:00:31\n"
         "Record 5，开始于 2026-12-17 09:00:00，时长 01:02:03\n\n"
         "可在记录列表中找到。"},
        {"one, listed", &one, &en,
         "1 interrupted recording was recovered:\nRecord 4, started 2026-12-17 08:01:02, length 00:00:31\n\n"
         "It is in the records list."},
        {"one, the list not written", &unlisted, &en,
         "1 interrupted recording was recovered:\nRecord 4, started 2026-12-17 08:01:02, length 00:00:31\n\n"
         "The records list could not be saved: no space left on the disk. Its file stays in the records folder "
         "and is listed at the next start."},
        {"one, the list not written", &unlisted, &zh,
         "已恢复 1 个中断的录制：\nRecord 4，开始于 2026-12-17 08:01:02，时长 00:00:31\n\n"
         "记录列表无法保存：磁盘空间不足。文件仍保留在记录文件夹中，下次启动时将列出。"},
        {"one, the list not written for a cause not known", &unlistedWhyUnknown, &en,
         "1 interrupted recording was recovered:\nRecord 4, started 2026-12-17 08:01:02, length 00:00:31\n\n"
         "The records list could not be saved. Its file stays in the records folder and is listed at the next "
         "start."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.page == &en ? " (en)" : " (zh)"));
        const auto notice = recoveredRecordingsNotice(*c.recovery, *c.page);
        // The notice is optional and is read just below, so the test must stop here when there is
        // none.
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->title, c.page == &en ? "Interrupted recordings" : "中断的录制");
        EXPECT_EQ(notice->text, c.text);
    }
    EXPECT_FALSE(recoveredRecordingsNotice(RecordRecovery{}, en)) << "nothing recovered, nothing to tell";
}

// A recording its recorder stopped, whose listing alone had failed, was not interrupted.
TEST(RecoveredRecordingsNotice, TellsAStoppedRecordingAsListedAtThisStart)
{
    const auto record = [](std::string name, LocalDateTime start, std::int64_t lengthMs) {
        auto info = std::make_shared<RecordInfo>();
        info->name = std::move(name);
        info->start = start;
        info->stop = addMilliseconds(start, lengthMs);
        return info;
    };
    // The same two recordings as pointers, because a recording that was stopped properly appears
    // in two lists of the recovery and is the same object in both.
    const auto killed = record("Record 4", {2026, 12, 17, 8, 1, 2, 500, 0}, 31'900);
    const auto stopped = record("Record 5", {2026, 12, 17, 9, 0, 0, 0, 0}, 3'723'000);
    RecordRecovery onlyStopped;
    onlyStopped.adopted = {stopped};
    // stoppedCleanly marks some of the adopted recordings and does not add to them. Those left
    // over count as interrupted, here none.
    onlyStopped.stoppedCleanly = {stopped};
    RecordRecovery both;
    both.adopted = {killed, stopped};
    // Two adopted less one stopped leaves one interrupted, so the notice has one paragraph for
    // each kind.
    both.stoppedCleanly = {stopped};
    struct Case {
        const char* what;
        const RecordRecovery* recovery;
        const AppLocalizations* page;
        std::string title;
        std::string text;
    };
    const AppLocalizations& en = AppLocalizations::english();
    const AppLocalizations& zh = AppLocalizations::chinese();
    // One interrupted recording is enough for the title "Interrupted recordings"; the other title
    // needs all of them to have been stopped. The last sentence counts both kinds together, so one
    // of each gives "They are".
    const Case cases[] = {
        {"one stopped", &onlyStopped, &en, "Recordings listed at this start",
         "1 recording that was stopped but could not be listed was listed at this start:\n"
         "Record 5, started 2026-12-17 09:00:00, length 01:02:03\n\nIt is in the records list."},
        {"one stopped", &onlyStopped, &zh, "本次启动时列出的录制",
         "1 个已停止但未能列入记录列表的录制已在本次启动时列出：\n"
         "Record 5，开始于 2026-12-17 09:00:00，时长 01:02:03\n\n可在记录列表中找到。"},
        {"one killed, one stopped", &both, &en, "Interrupted recordings",
         "1 interrupted recording was recovered:\nRecord 4, started 2026-12-17 08:01:02, length 00:00:31\n\n"
         "1 recording that was stopped but could not be listed was listed at this start:\n"
         "Record 5, started 2026-12-17 09:00:00, length 01:02:03\n\nThey are in the records list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.page == &en ? " (en)" : " (zh)"));
        const auto notice = recoveredRecordingsNotice(*c.recovery, *c.page);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->title, c.title);
        EXPECT_EQ(notice->text, c.text);
    }
}

// What the start tells of the data folder's files that did not read whole, one line each, in both languages.
TEST(StartNotices, NameEachUnreadFileItsCopyAndWhatStandsIn)
{
    // The first flag means the file was read in part, the second that built-in schedules stand in
    // for it. An empty copy path means no copy could be kept. Of a path that is given, only the
    // last part is shown: /data/sensors.json.bad reads sensors.json.bad.
    const std::vector<UnreadCatalogueFile> unread = {
        {"sensors.json", "/data/sensors.json.bad", false, false, {}, {}},
        {"schedules.json", "/data/schedules.json.bad", false, true, {}, {}},
        {"preference.json", "/data/preference.json.bad", true, false, {}, {}},
        {"analysis.json", "", true, false, {}, {}},
        {"transducers.json", "", false, false, {}, {}},
    };
    // The lines follow the order of the list and are joined by a line break, with none after the
    // last one.
    EXPECT_EQ(unreadFilesMessage(unread, AppLocalizations::english()),
              "sensors.json could not be read; it was kept as sensors.json.bad\n"
              "schedules.json could not be read; it was kept as schedules.json.bad; the built-in schedules stand in "
              "until the file is mended\n"
              "preference.json was read only in part; it was kept as preference.json.bad\n"
              "analysis.json was read only in part, and no copy of it could be kept; it is left as it is\n"
              "transducers.json could not be read, and no copy of it could be kept; it is left as it is");
    EXPECT_EQ(unreadFilesMessage(unread, AppLocalizations::chinese()),
              "sensors.json 无法读取，已另存为 sensors.json.bad\n"
              "schedules.json 无法读取，已另存为 schedules.json.bad；在该文件修复之前，由内置校准方案代替\n"
              "preference.json 仅部分读取，已另存为 preference.json.bad\n"
              "analysis.json 仅部分读取，也无法保存副本；该文件保持原样\n"
              "transducers.json 无法读取，也无法保存副本；该文件保持原样");
    // No unread file gives an empty text, not a heading without entries.
    EXPECT_EQ(unreadFilesMessage({}, AppLocalizations::english()), "");
}

// Why a file did not read whole follows its name, in the page's language, before what became of it.
TEST(StartNotices, NameWhyEachFileDidNotReadWhole)
{
    // A cause carries its English and its Chinese wording side by side, so the message picks one
    // and has nothing to translate.
    const ReadCause wav{"wavExportFormat: expected a text, found number", "wavExportFormat：应为文本，实为数字"};
    const ReadCause digits{"digits: 40 is above 8", "digits：40 大于 8"};
    const ReadCause notJson{"FormatException: syntax error", "JSON 格式错误：syntax error"};
    // Causes stand in the last field. The first file has two, which share one pair of brackets and
    // are parted by a semicolon; the others show that a single cause needs none, with or without a
    // copy.
    const std::vector<UnreadCatalogueFile> unread = {
        {"preference.json", "/data/preference.json.bad", true, false, {}, {wav, digits}},
        {"analysis.json", "", true, false, {}, {digits}},
        {"schedules.json", "/data/schedules.json.bad", false, true, {}, {notJson}},
        {"sensors.json", "", false, false, {}, {notJson}},
    };
    EXPECT_EQ(unreadFilesMessage(unread, AppLocalizations::english()),
              "preference.json was read only in part (wavExportFormat: expected a text, found number; digits: 40 is "
              "above 8); it was kept as preference.json.bad\n"
              "analysis.json was read only in part (digits: 40 is above 8), and no copy of it could be kept; it is "
              "left as it is\n"
              "schedules.json could not be read (FormatException: syntax error); it was kept as schedules.json.bad; "
              "the built-in schedules stand in until the file is mended\n"
              "sensors.json could not be read (FormatException: syntax error), and no copy of it could be kept; it is "
              "left as it is");
    // The Chinese text uses full-width brackets, commas and semicolons, so the joining marks
    // depend on the language as well as the words.
    EXPECT_EQ(unreadFilesMessage(unread, AppLocalizations::chinese()),
              "preference.json 仅部分读取（wavExportFormat：应为文本，实为数字；digits：40 大于 8），已另存为 "
              "preference.json.bad\n"
              "analysis.json 仅部分读取（digits：40 大于 8），也无法保存副本；该文件保持原样\n"
              "schedules.json 无法读取（JSON 格式错误：syntax error），已另存为 schedules.json.bad；在该文件修复之前，"
              "由内置校准方案代替\n"
              "sensors.json 无法读取（JSON 格式错误：syntax error），也无法保存副本；该文件保持原样");
}

// An entry left out is told by its place and name, with the cause the reader gave.
TEST(StartNotices, NameEachEntryLeftOutWithItsCause)
{
    // Places are counted from 0 in the data and from 1 in the text, so index 1 is told as sensor
    // 2. An entry without a name shows its place alone, with no empty quotes. The raw text in the
    // last field of an entry is not shown.
    const std::vector<UnreadCatalogueFile> unread = {
        {"sensors.json", "/data/sensors.json.bad", true, false,
         {{1, "Accelerometer", {"deviceType: expected an integer, found string", "deviceType：应为整数，实为文本"}, "\"{}\""},
          {2, "", {"FormatException: syntax error", "JSON 格式错误：syntax error"}, "\"{\""}},
         {}},
        {"transducers.json", "/data/transducers.json.bad", true, false, {{0, "Probe", {"missing key id", "缺少键 id"}, "{}"}}, {}},
        {"schedules.json", "", true, false,
         {{3, "Shaker", {"specU: index 6 is not a SpectrumUnit", "specU：索引 6 不对应任何取值"}, "{}"}},
         {}},
    };
    // The word for an entry follows the file it was in: sensor, transducer or schedule. The
    // entries come after the sentence about the copy, and their list is parted by semicolons
    // within the same line.
    EXPECT_EQ(unreadFilesMessage(unread, AppLocalizations::english()),
              "sensors.json was read only in part; it was kept as sensors.json.bad. Left out, and kept in the file by "
              "every save until it is mended: sensor 2 \"Accelerometer\" (deviceType: expected an integer, found "
              "string); sensor 3 (FormatException: syntax error)\n"
              "transducers.json was read only in part; it was kept as transducers.json.bad. Left out, and kept in the "
              "file by every save until it is mended: transducer 1 \"Probe\" (missing key id)\n"
              "schedules.json was read only in part, and no copy of it could be kept; it is left as it is. Left out, "
              "and kept in the file by every save until it is mended: schedule 4 \"Shaker\" (specU: index 6 is not "
              "a SpectrumUnit)");
    EXPECT_EQ(unreadFilesMessage(unread, AppLocalizations::chinese()),
              "sensors.json 仅部分读取，已另存为 sensors.json.bad。以下条目未读取，每次保存都会在文件中保留其原文，直至修复："
              "第 2 个传感器“Accelerometer”（deviceType：应为整数，实为文本）；第 3 个传感器"
              "（JSON 格式错误：syntax error）\n"
              "transducers.json 仅部分读取，已另存为 transducers.json.bad。以下条目未读取，每次保存都会在文件中保留其原文，"
              "直至修复：第 1 个传感器探头“Probe”（缺少键 id）\n"
              "schedules.json 仅部分读取，也无法保存副本；该文件保持原样。以下条目未读取，每次保存都会在文件中保留其原文，"
              "直至修复：第 4 个校准方案“Shaker”（specU：索引 6 不对应任何取值）");
}

TEST(StartNotices, AnUnwritableDataFolderNamesItsCause)
{
    struct Case {
        UnwritableDataFolder folder;
        std::string english;
        std::string chinese;
    };
    // As with the records list, the error code chooses the words in brackets: EACCES gives "no
    // permission" and EROFS "the disk is read-only". With an empty path there is no folder to
    // name, so "(no Documents folder)" takes the place of the path and no second cause follows.
    const Case cases[] = {
        {{"/home/u/Documents/sonvarex", CausedError("Permission denied", EACCES)},
         "The data folder /home/u/Documents/sonvarex cannot be written (no permission): sensors, calibrations, "
         "settings and records will not be kept.",
         "数据文件夹 /home/u/Documents/sonvarex 无法写入（没有权限）：传感器、校准、设置和记录都不会被保存。"},
        {{"/media/ro/sonvarex", CausedError("Read-only file system", EROFS)},
         "The data folder /media/ro/sonvarex cannot be written (the disk is read-only): sensors, calibrations, "
         "settings and records will not be kept.",
         "数据文件夹 /media/ro/sonvarex 无法写入（磁盘为只读）：传感器、校准、设置和记录都不会被保存。"},
        {{"", CausedError("Unable to get application documents directory", 0)},
         "The data folder (no Documents folder) cannot be written: sensors, calibrations, settings and records "
         "will not be kept.",
         "数据文件夹 （无文档文件夹） 无法写入：传感器、校准、设置和记录都不会被保存。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unwritableFolderMessage(c.folder, AppLocalizations::english()), c.english);
        EXPECT_EQ(unwritableFolderMessage(c.folder, AppLocalizations::chinese()), c.chinese);
    }
}

// One flow of notices at start: the data folder's first (a folder that cannot be written says it all, the files
// are not read then), the recordings after it, each with its own dialog name and title in the page's language.
TEST(StartNotices, TellTheDataFolderFirstAndTheRecoveredRecordingsAfter)
{
    const std::vector<UnreadCatalogueFile> unread = {{"preference.json", "/data/preference.json.bad", true, false, {}, {}}};
    const UnwritableDataFolder blocked{"/media/ro/sonvarex", CausedError("Read-only file system", EROFS)};
    auto info = std::make_shared<RecordInfo>();
    info->name = "Record 1";
    info->start = {2026, 12, 17, 8, 0, 0, 0, 0};
    // Start and stop are equal, so the length is zero; such a recording must still lead to a
    // notice.
    info->stop = info->start;
    RecordRecovery recovery;
    recovery.adopted = {info};
    struct Case {
        const char* what;
        std::optional<UnwritableDataFolder> unwritable;
        std::vector<UnreadCatalogueFile> unread;
        RecordRecovery recovery;
        std::vector<std::string> names;
    };
    // The names are expected in the order the dialogs are shown, so swapping two of them fails as
    // much as losing one. The last case passes unread files together with the blocked folder and
    // expects them to be left out.
    const Case cases[] = {
        {"all well", std::nullopt, {}, {}, {}},
        {"a damaged file", std::nullopt, unread, {}, {"unreadFiles"}},
        {"a recording", std::nullopt, {}, recovery, {"recoveredRecordings"}},
        {"both", std::nullopt, unread, recovery, {"unreadFiles", "recoveredRecordings"}},
        {"an unwritable folder", blocked, unread, {}, {"unwritableDataFolder"}},
    };
    for (const Case& c : cases) {
        // Titles depend on the language but the dialog names do not, so one list of expected names
        // serves both passes.
        for (const AppLocalizations* l : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
            const bool english = l == &AppLocalizations::english();
            SCOPED_TRACE(std::string(c.what) + (english ? " (en)" : " (zh)"));
            const auto notices = startNotices(c.unwritable, c.unread, c.recovery, *l);
            std::vector<std::string> names;
            for (const StartNotice& notice : notices) {
                names.push_back(notice.name);
                // Expected titles by dialog name, English first. Looking up a name that is not in
                // this table throws, so a new kind of notice fails the test until its titles are
                // added here.
                const std::map<std::string, std::pair<std::string, std::string>> told = {
                    {"unreadFiles", {"Damaged files", "已损坏的文件"}},
                    {"unwritableDataFolder", {"The data folder cannot be written", "数据文件夹无法写入"}},
                    {"recoveredRecordings", {"Interrupted recordings", "中断的录制"}},
                };
                EXPECT_EQ(notice.title, english ? told.at(notice.name).first : told.at(notice.name).second);
            }
            EXPECT_EQ(names, c.names);
            // Looks at the front alone because a notice about the data folder comes before the
            // recordings. The check for an empty list is needed for the case where all is well, as
            // front on an empty vector is undefined.
            if (!notices.empty() && notices.front().name == "unreadFiles") {
                EXPECT_EQ(notices.front().text, unreadFilesMessage(c.unread, *l));
            }
            if (!notices.empty() && notices.front().name == "unwritableDataFolder") {
                // The one case with a folder that cannot be written was built from blocked, so its
                // text can be compared without opening the optional.
                EXPECT_EQ(notices.front().text, unwritableFolderMessage(blocked, *l));
            }
        }
    }
}

} // namespace
} // namespace sonvarex::ui
