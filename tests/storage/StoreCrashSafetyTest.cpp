// What a store's file goes through when its process dies in the middle of a save, or when the save cannot
// be written: it holds one whole version, the old one when the save failed, and the save says it failed.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "storage/AnalysisSettingsStore.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"
#include "storage/RecordStore.h"
#include "storage/ScheduleStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;

// Three sensors whose names carry the version, saved through the store; B is some pages long, so that a
// torn write of it shows. Whether every save was written.
bool fillSensors(SensorStore& store, char version)
{
    const std::size_t nameLength = version == 'A' ? 8 : 3000;
    bool written = true;
    for (std::int64_t id = 1; id <= 3; ++id) {
        Sensor sensor;
        sensor.name = std::string(nameLength, version);
        sensor.manufacture = "Acme";
        sensor.product = "VX";
        sensor.sn = std::to_string(100000 + id);
        sensor.deviceType = DeviceType::Sensor;
        sensor.databaseId = store.findSensor(id) ? id : 0;
        sensor.freqs = {48000};
        sensor.inputs.resize(2);
        written = store.saveSensor(sensor).written() && written;
    }
    return written;
}

// The version of every sensor a fresh store reads ('A' or 'B'), '?' when they differ, '-' when none read.
char storedSensorsVersion()
{
    SensorStore store;
    if (!store.readSensors() || store.heldSensors().empty())
        return '-';
    const char version = store.heldSensors().front()->name.front();
    for (const auto& sensor : store.heldSensors())
        if (sensor->name != std::string(sensor->name.size(), version))
            return '?';
    return version;
}

// Temporary files of an atomic write that a killed process left behind.
std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".sensors.json.tmp-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

TEST_F(DataFolderTest, ASaverKilledAtAnyMomentLeavesOneWholeVersion)
{
    // Two stores, one holding each version, write in turn.
    SensorStore storeB;
    ASSERT_TRUE(fillSensors(storeB, 'B'));
    const std::string textB = folder.read("sensors.json");
    SensorStore storeA;
    ASSERT_TRUE(fillSensors(storeA, 'A'));
    const std::string textA = folder.read("sensors.json");

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> runMicroseconds(0, 20000);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            for (unsigned n = 0;; ++n)
                if (!(n % 2 == 0 ? storeB : storeA).writeSensors())
                    _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(runMicroseconds(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;

        ASSERT_TRUE(folder.exists("sensors.json"));
        const std::string text = folder.read("sensors.json");
        ASSERT_TRUE(text == textA || text == textB) << "a torn file of " << text.size() << " bytes";
        const char version = storedSensorsVersion();
        EXPECT_TRUE(version == (text == textA ? 'A' : 'B')) << "read as " << version;
    }

    // Leftover temporaries are no store file: the next load and save go past them.
    const auto left = temporaries(folder.data());
    RecordProperty("leftTemporaries", static_cast<int>(left.size()));
    SensorStore next;
    ASSERT_TRUE(next.readSensors());
    ASSERT_TRUE(fillSensors(next, 'B'));
    EXPECT_EQ(folder.read("sensors.json"), textB);
    EXPECT_EQ(storedSensorsVersion(), 'B');
    EXPECT_EQ(temporaries(folder.data()), left) << "a save neither adds to them nor needs them gone";
}

// One store's save of two versions of its content (which differ in one text) and what a fresh read finds.
struct StoreCase {
    const char* file;
    std::function<bool(char version)> save;
    std::function<std::string()> load; // the text that carries the version; "" when nothing read
};

std::vector<StoreCase> storeCases()
{
    return {
        {"sensors.json",
         [](char version) {
             SensorStore store;
             return fillSensors(store, version);
         },
         [] { return std::string(1, storedSensorsVersion()); }},
        {"transducers.json",
         [](char version) {
             TransducerStore store;
             Transducer transducer;
             if (!store.getTransducers().empty())
                 transducer = *store.getTransducers().front();
             transducer.name = std::string("Transducer ") + version;
             return store.saveTransducer(transducer).written();
         },
         [] {
             TransducerStore store;
             return store.readTransducers() && !store.heldTransducers().empty() ? store.heldTransducers().front()->name
                                                                                  : "";
         }},
        {"schedules.json",
         [](char version) {
             ScheduleStore store;
             store.ensureSchedulesLoaded();
             auto first = std::make_shared<CalibrationSchedule>(*store.heldSchedules().front());
             first->name = std::string("Schedule ") + version;
             return store.updateSchedule(first).written();
         },
         [] {
             ScheduleStore store;
             // A failed read would write the built-in schedules: only a file that is there is read.
             return fs::exists(dataFilePath("schedules.json")) && store.readSchedules() ? store.heldSchedules().front()->name
                                                                                        : "";
         }},
        {"records.json",
         [](char version) {
             RecordStore store;
             auto record = std::make_shared<RecordInfo>();
             initRecordInfo(*record, std::string("Record ") + version, LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0},
                            LocalDateTime{2024, 3, 5, 7, 8, 19, 0, 0}, "1.wav", "VX", "Acme-VX-1", 48000, 1,
                            SampleFormat::PCM24, {DigitalSensitivity{8388607, 1.0, "g", nullptr}}, {}, {});
             return store.adoptRecords({record}).written();
         },
         [] {
             RecordStore store;
             return store.readRecords(dataFilePath("records.json")) && !store.heldRecords().empty()
                        ? store.heldRecords().front()->name
                        : "";
         }},
        {"preference.json",
         [](char version) {
             PreferencesStore store;
             store.wavExportFormat = std::string("format ") + version;
             return savePreferences(store).written();
         },
         [] {
             PreferencesStore store;
             return readPreferences(store) && !store.damagedFile.isDamaged() ? store.wavExportFormat : "";
         }},
        {"analysis.json",
         [](char version) {
             AnalysisSettings settings;
             settings.cpbStart = std::string("band ") + version;
             return saveAnalysisSettings(settings).written();
         },
         [] {
             AnalysisSettings settings;
             return readAnalysisSettings(settings) ? settings.cpbStart : "";
         }},
    };
}

// The saves of version B report failure and the stores still read version A.
class FailedSave : public DataFolderTest {
protected:
    // Saves version A of every store; the texts they read back.
    static std::vector<std::string> saveVersionA()
    {
        std::vector<std::string> texts;
        for (const auto& store : storeCases()) {
            EXPECT_TRUE(store.save('A')) << store.file;
            texts.push_back(store.load());
            EXPECT_TRUE(!texts.back().empty() && texts.back().back() == 'A') << store.file << ": " << texts.back();
        }
        return texts;
    }

    static void expectVersionA(const std::vector<std::string>& texts, const fs::path& dataFolder)
    {
        const auto cases = storeCases();
        for (std::size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(cases[i].load(), texts[i]) << cases[i].file;
        for (const auto& entry : fs::directory_iterator(dataFolder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << "a failed save left " << entry.path().filename();
    }
};

TEST_F(FailedSave, ReportsAFileSizeLimitAndKeepsTheOldFile)
{
    const auto texts = saveVersionA();
    for (const auto& store : storeCases()) {
        SCOPED_TRACE(store.file);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Past the limit a write fails with EFBIG, once the signal that would end the process is ignored.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64, 64};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(3);
            try {
                _exit(store.save('B') ? 0 : 1);
            } catch (...) {
                _exit(2);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << "0: the save reported success, 2: it raised, 3: no limit";
    }
    expectVersionA(texts, folder.data());
}

TEST_F(FailedSave, ReportsAFolderWhoseTemporaryNameIsTooLongAndKeepsTheOldFile)
{
    // A kernel limit, so it holds for root too: every store's file name fits into PATH_MAX (4096 with its
    // terminating zero) after this folder, its temporary ".<name>.tmp-XXXXXX" does not.
    constexpr std::size_t dataFolderLength = 4074;
    fs::path documents = folder.documents();
    while (documents.string().size() + 1 + 255 + 9 < dataFolderLength)
        documents /= std::string(255, 'd');
    documents /= std::string(dataFolderLength - documents.string().size() - 1 - 9, 'd');
    fs::create_directories(documents);
    ASSERT_EQ((documents / "sonvarex").string().size(), dataFolderLength);

    // Version A is written where a save works and copied in.
    const auto texts = saveVersionA();
    fs::create_directories(documents / "sonvarex");
    for (const auto& store : storeCases())
        fs::copy_file(folder.file(store.file), documents / "sonvarex" / store.file);
    setDocumentsLookup([documents]() -> std::optional<fs::path> { return documents; });
    resetSharedPreferences();
    resetSharedAnalysisSettings();

    for (const auto& store : storeCases())
        EXPECT_FALSE(store.save('B')) << store.file;
    expectVersionA(texts, documents / "sonvarex");
}

} // namespace
} // namespace sonvarex
