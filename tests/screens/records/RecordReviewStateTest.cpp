/*
 * Checks the state behind a record's review page against records in a data folder: time texts,
 * marks and the A to B range, extraction, renaming, detail rows, sound levels and the spectrogram
 * view. The first fixture adds a test record to a store and builds the state on the same shared
 * RecordInfo, so a test can edit the record directly and the state sees it. Saved marks are read
 * back through a second store. The spectrogram fixture writes a tone and takes the page's route:
 * choose the view, start the job, step it, hand over its end.
 */
#include "screens/records/RecordReviewState.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>

#include "RecordsTestSupport.h"
#include "engine/native/NativeBindings.h"
#include "storage/PreferencesStore.h"
#include "storage/DataFolder.h"
#include "storage/FileIo.h"
#include "support/StoreWriteFailure.h"
#include "support/TestSupport.h"
#include "support/ToneRecords.h"

namespace sonvarex::ui {
namespace {

using testing::addTestRecord;
using testing::RecordSpec;

class RecordReviewStateTest : public testing::DataFolderTest {
protected:
    // Each call adds another record and replaces the state, so a reference from an earlier call
    // dangles. Tests that need a second record add it with addTestRecord or build their own state.
    RecordReviewState& review(const RecordSpec& spec = {})
    {
        record = addTestRecord(store, spec);
        state = std::make_unique<RecordReviewState>(store, record);
        return *state;
    }
    RecordStore store;
    RecordInfoPtr record;
    std::unique_ptr<RecordReviewState> state;
    const AppLocalizations& en = AppLocalizations::english();
};

TEST_F(RecordReviewStateTest, OpensOnTheFirstSecondWithClockTexts)
{
    RecordReviewState& s = review();
    EXPECT_EQ(s.positionText(en), "Position: 10:15:30.000 -  10:15:31.000");
    EXPECT_EQ(s.pageSizeText(en), "Page Size: 1.0 s");
    EXPECT_EQ(s.captionText(en), "Input 1 (g)");
}

TEST_F(RecordReviewStateTest, TimeTextsSurviveZeroRatesHugeFramesAndNegativeTimes)
{
    // A zero rate and a negative frame both give 0 instead of a division by zero or a negative
    // time. 72000 frames at 48000 Hz are 1.5 s, hence 1500.
    EXPECT_EQ(frameMilliseconds(48000, 0), 0);
    EXPECT_EQ(frameMilliseconds(-5, 48000), 0);
    EXPECT_EQ(frameMilliseconds(72000, 48000), 1500);
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // Multiplying the largest frame number by 1000 first would overflow 64 bits, so the result
    // must still be positive. At 8000 Hz a millisecond holds 8 frames, and the last two frame
    // numbers fall in the same one.
    EXPECT_GT(frameMilliseconds(huge, 1), 0);
    EXPECT_EQ(frameMilliseconds(huge - 1, 8000), frameMilliseconds(huge, 8000));

    const LocalDateTime start{2024, 3, 5, 10, 15, 30};
    // Negative and NaN offsets leave the start time as it is.
    EXPECT_EQ(clockText(timeAfter(start, -3.0)), "10:15:30.000");
    EXPECT_EQ(clockText(timeAfter(start, std::numeric_limits<double>::quiet_NaN())), "10:15:30.000");
    EXPECT_EQ(clockText(timeAfter(start, 1.2345)), "10:15:31.234");
    // An offset far beyond the calendar still has to give a valid date, with a year of at most
    // four digits.
    const LocalDateTime far = timeAfter(start, 1e300);
    EXPECT_TRUE(far.valid());
    EXPECT_LT(far.year, 10000);

    RecordReviewState& s = review();
    // With a rate of 0 no time can be derived from frame 5000, so the mark's text falls back to
    // the start of the record, 10:15:30.
    record->freq = 0;
    record->segments.push_back({"Seg 1", 0.0, 0});
    record->markB = record->segments[0];
    // B holds a copy of the mark, not a reference into the list, so the index is set in both
    // places.
    record->markB->index = 5000;
    record->segments[0].index = 5000;
    const auto range = s.extractRange(en);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->toText, "To: Seg 1 (2024-03-05 10:15:30)");
}

TEST_F(RecordReviewStateTest, PageSizeIsWholeSecondsAndTheWindowEndStopsAtTheLength)
{
    RecordSpec spec;
    spec.frames = 30'900; // 30.9 s at 1000 Hz: length 30
    RecordReviewState& s = review(spec);
    std::vector<std::pair<double, double>> told;
    s.onWindowChanged = [&](double a, double b) { told.emplace_back(a, b); };
    EXPECT_EQ(s.recordLengthSeconds(), 30);

    s.onPositionChanged(28.0);
    // The window would end at 28 + 5 = 33 s and is cut to the record's 30 s.
    s.onPageSizeChanged(5.0);
    EXPECT_EQ(told.back(), (std::pair{28.0, 30.0}));
    s.onPositionChanged(30.0);
    // A move of the position reports the plain sum, 30 + 5 = 35.
    EXPECT_EQ(told.back(), (std::pair{30.0, 35.0}));
    // 4.7 loses its fraction and becomes 4. The end is cut to the length again, so at position 30
    // the window is empty: 30 to 30.
    s.onPageSizeChanged(4.7);
    EXPECT_EQ(s.pageSize, 4.0);
    EXPECT_EQ(s.pageSizeText(en), "Page Size: 4.0 s");
    EXPECT_EQ(told.back(), (std::pair{30.0, 30.0}));
}

TEST_F(RecordReviewStateTest, TappingMarksChoosesAAndBInTimeOrder)
{
    RecordSpec spec;
    spec.rate = 48000;
    spec.frames = 48000 * 10;
    RecordReviewState& s = review(spec);
    for (double t : {2.0, 5.0, 9.0}) {
        s.position = t;
        ASSERT_EQ(s.addMark(s.defaultMarkName()).outcome, AddMarkOutcome::added);
    }
    ASSERT_EQ(record->segments[0].index, 96000);
    std::vector<std::pair<double, double>> selections;
    s.onSelectionChanged = [&](double a, double b) { selections.emplace_back(a, b); };

    // The rows build on each other: each tap starts from the A and B the row before left. -1
    // stands for a mark that is not chosen. Tapping a free mark fills A first, then B; tapping a
    // chosen one clears it.
    const struct {
        std::size_t tap;
        double a, b;
    } steps[] = {
        {2, 9.0, -1.0}, // the 9 s mark becomes A
        {0, 2.0, 9.0},  // the 2 s mark becomes B, then they swap
        {1, 2.0, 9.0},  // both taken: nothing changes
        {0, -1.0, 9.0}, // A cleared
        {1, 5.0, 9.0},  // 5 s becomes A, before B: no swap
    };
    for (const auto& step : steps) {
        s.toggleMarkAB(step.tap);
        EXPECT_EQ(s.markATime(), step.a) << "tap " << step.tap;
        EXPECT_EQ(s.markBTime(), step.b) << "tap " << step.tap;
        EXPECT_EQ(selections.back(), (std::pair{step.a, step.b}));
    }
    // Frames are seconds times the rate: 5 s * 48000 = 240000 and 9 s * 48000 = 432000. The texts
    // below add the same seconds to the start, 10:15:30.
    EXPECT_EQ(s.replayRange(), (std::pair<std::int64_t, std::int64_t>{240000, 432000}));
    const auto range = s.extractRange(en);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->fromText, "From: Seg 2 (2024-03-05 10:15:35)");
    EXPECT_EQ(range->toText, "To: Seg 3 (2024-03-05 10:15:39)");

    // Renaming keeps the chosen mark's name in step; deleting A clears it and the stored list.
    s.renameMark(1, "Impact");
    EXPECT_EQ(s.extractRange(en)->fromText, "From: Impact (2024-03-05 10:15:35)");
    s.deleteMark(1);
    EXPECT_EQ(s.markATime(), -1.0);
    EXPECT_EQ(selections.back(), (std::pair{-1.0, 9.0}));
    // A second store on the same folder reads what was saved, so this checks the file and not the
    // shared record in memory. The 2 s and 9 s marks remain, which puts "Seg 3" at index 1.
    RecordStore reread;
    ASSERT_EQ(reread.allRecords().size(), 1u);
    ASSERT_EQ(reread.allRecords()[0]->segments.size(), 2u);
    EXPECT_EQ(reread.allRecords()[0]->segments[1].name, "Seg 3");
    // Only B: frames [0, B).
    EXPECT_EQ(s.replayRange(), (std::pair<std::int64_t, std::int64_t>{0, 432000}));
}

TEST_F(RecordReviewStateTest, AMarkWhereOneIsRefusedAndTheCounterStays)
{
    RecordSpec spec;
    spec.rate = 48000;
    RecordReviewState& s = review(spec);
    s.position = 0.5;
    EXPECT_EQ(s.addMark("").outcome, AddMarkOutcome::emptyName);
    EXPECT_EQ(s.defaultMarkName(), "Seg 1");
    // The counter moves on with each mark added, whatever its name: after "mine" the next default
    // is "Seg 2". The empty name before it was refused and left the counter at 1.
    EXPECT_EQ(s.addMark("mine").outcome, AddMarkOutcome::added);
    EXPECT_EQ(s.defaultMarkName(), "Seg 2");
    // 0.5000001 s * 48000 is 24000.0048, which lands on frame 24000 like 0.5 s. Marks are told
    // apart by frame, not by time.
    s.position = 0.5000001; // the same frame
    EXPECT_EQ(s.addMark("again").outcome, AddMarkOutcome::taken);
    EXPECT_EQ(s.defaultMarkName(), "Seg 2");
    s.position = 0.25;
    EXPECT_EQ(s.addMark("Seg 2").outcome, AddMarkOutcome::added);
    ASSERT_EQ(record->segments.size(), 2u);
    EXPECT_EQ(record->segments[0].name, "Seg 2"); // kept in frame order
    EXPECT_EQ(s.defaultMarkName(), "Seg 3");
}

// A mark edit is stored or it did not happen: a save that fails leaves the marks, A and B and the counter as they
// were, in the list the page shows and in records.json, and says why in the page's language.
TEST_F(RecordReviewStateTest, AMarkEditThatCannotBeSavedLeavesTheMarksAsTheyWereAndSaysWhy)
{
    RecordSpec spec;
    spec.rate = 48000;
    RecordReviewState& s = review(spec);
    for (const double at : {0.25, 0.5}) {
        s.position = at;
        ASSERT_EQ(s.addMark("Seg").outcome, AddMarkOutcome::added);
    }
    s.toggleMarkAB(0);
    ASSERT_TRUE(s.isMarkA(0));
    testing::makeStoreWritesFail(folder);
    // Read after the writes are made to fail, since only the content before the edits counts. Each
    // failed edit must leave exactly this text.
    const std::string onDisk = readTextFile(dataFilePath("records.json"));
    // A full copy of the record. The shared pointer alone would show the edited marks on both
    // sides of the comparison.
    const RecordInfo before = *record;

    const std::vector<std::pair<const char*, std::function<WriteOutcome()>>> edits = {
        {"add",
         [&] {
             // No mark stands at 0.75 s and the name is not empty, so nothing but the save can
             // refuse this one.
             s.position = 0.75;
             const MarkEdit added = s.addMark("Impact");
             EXPECT_EQ(added.outcome, AddMarkOutcome::notSaved);
             return added.saved;
         }},
        {"rename", [&] { return s.renameMark(0, "Impact"); }},
        {"delete", [&] { return s.deleteMark(0); }},
    };
    // The edits run one after another on the same state. Each starts from the original marks only
    // because the one before was undone completely, A included.
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        const WriteOutcome outcome = edit();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(errorNumberOf(outcome.failure()), ENAMETOOLONG);
        EXPECT_EQ(recordToJson(*record), recordToJson(before)) << "the marks as the page shows them";
        ASSERT_TRUE(s.isMarkA(0));
        // Two marks were added before, both named "Seg", so the counter stands at 3; the failed
        // add must not move it.
        EXPECT_EQ(s.defaultMarkName(), "Seg 3");
        EXPECT_EQ(readTextFile(dataFilePath("records.json")), onDisk);
    }
    const WriteOutcome failed = s.deleteMark(1);
    // The sentence follows the page's language, while the system's own reason is put in as it
    // comes, in English in both.
    EXPECT_EQ(markNotSavedText(en, failed), "The mark could not be saved: File name too long.");
    EXPECT_EQ(markNotSavedText(AppLocalizations::chinese(), failed), "无法保存标记：File name too long。");
}

TEST_F(RecordReviewStateTest, MarksPastTwoToThe31FramesKeepTheirOwnFrames)
{
    RecordSpec spec;
    spec.rate = 48000;
    RecordReviewState& s = review(spec);
    // 13 h and one second later at 48 kHz: both past 2^31 frames, a second apart.
    for (double t : {46800.0, 46801.0}) {
        s.position = t;
        ASSERT_EQ(s.addMark(s.defaultMarkName()).outcome, AddMarkOutcome::added) << t;
    }
    ASSERT_EQ(record->segments.size(), 2u);
    // 46800 s * 48000 = 2246400000, above the 2147483647 a signed 32-bit integer can hold. The
    // second mark is 48000 frames further on, so two marks forced to the same limit would be
    // noticed.
    EXPECT_EQ(record->segments[0].index, std::int64_t{2246400000});
    EXPECT_EQ(record->segments[1].index, std::int64_t{2246448000});
    s.toggleMarkAB(0);
    s.toggleMarkAB(1);
    EXPECT_EQ(s.replayRange(), (std::pair<std::int64_t, std::int64_t>{2246400000, 2246448000}));
    RecordStore reread;
    ASSERT_EQ(reread.allRecords().size(), 1u);
    ASSERT_EQ(reread.allRecords()[0]->segments.size(), 2u);
    EXPECT_EQ(reread.allRecords()[0]->segments[1].index, std::int64_t{2246448000});
}

TEST_F(RecordReviewStateTest, ExtractRangeNeedsAMarkAndAForwardRange)
{
    RecordSpec spec;
    spec.frames = 4000;
    RecordReviewState& s = review(spec);
    EXPECT_FALSE(s.extractRange(en)); // no marks
    record->segments = {{"a", 1.0, 1000}, {"z", 0.0, 0}};
    record->markA = record->segments[0];
    // With A alone the range runs to the end of the data, frame 4000.
    auto range = s.extractRange(en);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->b, 4000); // to the end of the data
    record->markA.reset();
    record->markB = record->segments[1];
    // With B alone the range starts at frame 0, so a B at frame 0 leaves nothing to extract.
    EXPECT_FALSE(s.extractRange(en)); // B at frame 0

    // At 1000 Hz frames 1000 and 2500 are 1 s and 2.5 s after the start, 10:15:30, which gives the
    // new start and stop. The rate and the channel's sensitivity carry over, the marks do not.
    const auto cut = s.extractedRecord({1000, 2500, "", ""}, "Cut", "123.wav");
    EXPECT_EQ(dateTimeText(cut->start), "2024-03-05 10:15:31.000");
    EXPECT_EQ(dateTimeText(cut->stop), "2024-03-05 10:15:32.500");
    EXPECT_EQ(cut->freq, record->freq);
    EXPECT_EQ(cut->vudorarovs.size(), 1u);
    EXPECT_TRUE(cut->segments.empty());
    EXPECT_EQ(s.extractDestination(1234), recordsFolder() / "1234.wav");
}

TEST_F(RecordReviewStateTest, RenameRefusesNamesThatCannotBeUsed)
{
    RecordReviewState& s = review();
    RecordSpec other;
    other.name = "Other";
    addTestRecord(store, other);
    // Spaces around a name do not make a taken one new, so " Other" is refused like "Other". Upper
    // and lower case do count: "other" is accepted beside it. "///" is refused although it is not
    // empty.
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"", true},       {"   ", true},    {" Run ", true},   {"///", true},    {"Other", true},
        {" Other", true}, {"Run 2", false}, {"record", false}, {"other", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.renameRefusal(en, c.name).has_value(), c.refused) << "\"" << c.name << "\"";
}

TEST_F(RecordReviewStateTest, DetailsShowBothSensitivities)
{
    RecordSpec spec;
    spec.channels = 2;
    RecordReviewState& s = review(spec);
    auto rows = s.detailRows(en);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].second, "2024-03-05\n10:15:30");
    EXPECT_EQ(rows[4].second, "00:00:01");
    EXPECT_EQ(rows[5].second, "1000 Hz");
    // The test record gives its channels different sensitivities, so a swapped or repeated channel
    // would show in these two lines.
    EXPECT_EQ(rows[6].second, "1000/1 g\n1001/1 g");
}

// An entry of an older list holds no sensitivities: the page reads its channels as the replay does, from the
// file's calibration, else relative to full scale.
TEST_F(RecordReviewStateTest, AnEntryWithoutSensitivitiesTakesItsFilesForCaptionAndDetails)
{
    enum class File { calibrated, plain, gone };
    struct Case {
        const char* what;
        bool entryHolds; // the entry keeps its sensitivities and links
        std::string entryUnit;
        File file;
        const char* caption;
        const char* chineseCaption;
        const char* sensitivities;
    };
    // Where the entry holds its own sensitivities, they win over the file's. Without them a
    // calibrated file supplies them, and a plain file gives full scale. With no file the caption
    // drops its unit and the two channels are left as two empty lines.
    const Case cases[] = {
        {"the entry's own", true, "m/s^2", File::calibrated, "Input 1 (m/s^2)", "输入 1 (m/s^2)",
         "1000/1 m/s^2\n1001/1 m/s^2"},
        {"an entry of full scale", true, "", File::plain, "Input 1 (FS)", "输入 1 (FS)", "1000/1 FS\n1001/1 FS"},
        {"an older entry, a calibrated file", false, "g", File::calibrated, "Input 1 (g)", "输入 1 (g)",
         "1000/1 g\n1001/1 g"},
        {"an older entry, a file without calibration", false, "g", File::plain, "Input 1 (FS)", "输入 1 (FS)",
         "8388607/1 FS\n8388607/1 FS"},
        {"an older entry whose file is gone", false, "g", File::gone, "Input 1", "输入 1", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordStore records;
        RecordSpec spec;
        spec.channels = 2;
        spec.unit = c.entryUnit;
        spec.name = std::string("Run ") + c.what;
        const RecordInfoPtr entry = addTestRecord(records, spec);
        const std::filesystem::path file = resolveRecordPath(entry->dataFile);
        // Writes a new WAV without calibration over the entry's file. This and the clearing below
        // come before the state is built, so the state meets the entry as an older list would
        // leave it.
        if (c.file == File::plain) {
            WavRecordWriter writer;
            writer.channels = 2;
            writer.sampleRate = spec.rate;
            writer.bitsPerSample = 16;
            writer.createWav(file);
            writer.writeWavSamples(std::vector<std::int32_t>(8, 1), 8);
            writer.finishWav();
        } else if (c.file == File::gone) {
            std::filesystem::remove(file);
        }
        if (!c.entryHolds) {
            entry->vudorarovs.clear();
            entry->transducers.clear();
        }
        RecordReviewState s(records, entry);
        EXPECT_EQ(s.captionText(en), c.caption);
        EXPECT_EQ(s.captionText(AppLocalizations::chinese()), c.chineseCaption);
        EXPECT_EQ(s.detailRows(en).at(6).second, c.sensitivities);
        // Channels are chosen from 0 but named from 1, so 1 is "Input 2". Just the first seven
        // characters are compared, because the unit after them differs between the cases.
        s.selectReviewChannel(1);
        EXPECT_EQ(s.captionText(en).substr(0, 7), "Input 2");
    }
}

} // namespace
} // namespace sonvarex::ui

namespace sonvarex::ui {
namespace {

// Readouts as the job gives them; the numbers print in the preferences' digits as the value list's do.
RecordSoundLevels soundLevels(double eq, double fast, double slow, double peak, const std::string& scale)
{
    // The first three readouts get the scale with "(A)" and the peak gets it with "(C)": "dB"
    // becomes "dB(A)" and "dB(C)".
    return {eq, fast, slow, peak, "A", scale + "(A)", scale + "(C)"};
}

TEST_F(RecordReviewStateTest, OnlyARecordThatReadsAsSoundCarriesMeterReadouts)
{
    // Pascals and an empty unit, which reads as full scale, count as sound. Acceleration and
    // voltage do not.
    const struct {
        const char* unit;
        bool sound;
    } cases[] = {{"Pa", true}, {"", true}, {"g", false}, {"m/s^2", false}, {"V", false}};
    int n = 0;
    for (const auto& c : cases) {
        RecordStore records;
        RecordSpec spec;
        spec.unit = c.unit;
        spec.name = "Run " + std::to_string(++n);
        RecordReviewState s(records, addTestRecord(records, spec));
        EXPECT_EQ(s.carriesSoundLevels(), c.sound) << c.unit;
    }
    // An older entry whose file is gone: nothing says what it held, so no readouts are asked for.
    RecordStore records;
    RecordSpec spec;
    spec.name = "Gone";
    const RecordInfoPtr entry = addTestRecord(records, spec);
    entry->vudorarovs.clear();
    entry->transducers.clear();
    std::filesystem::remove(resolveRecordPath(entry->dataFile));
    EXPECT_FALSE(RecordReviewState(records, entry).carriesSoundLevels());
}

TEST_F(RecordReviewStateTest, DetailsListTheReadoutsOfEveryChannelThatHasThem)
{
    // The digits are set in the shared preferences, which the detail rows read when they print the
    // levels. Four significant digits show 91.25 in full, and 94.5 gets no trailing zero.
    getPreferences().digits = 4;
    RecordSpec spec;
    spec.unit = "Pa";
    RecordReviewState& one = review(spec);
    EXPECT_EQ(one.detailRows(en).size(), 7u) << "no readouts before they are computed";
    one.soundLevels = std::vector<std::optional<RecordSoundLevels>>{soundLevels(91.25, 94.5, 93.75, 97.25, "dB")};
    auto rows = one.detailRows(en);
    // The four readouts follow the 7 rows every record here has, which makes 11.
    ASSERT_EQ(rows.size(), 11u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LAeq:", "91.25 dB(A)"}, {"LAFmax:", "94.5 dB(A)"}, {"LASmax:", "93.75 dB(A)"}, {"LCpeak:", "97.25 dB(C)"}};
    EXPECT_EQ(std::vector(rows.begin() + 7, rows.end()), expected);

    // Several channels: a line each, named; one without readouts is passed over, minus infinity has no value.
    RecordStore records;
    spec.channels = 3;
    spec.name = "Three";
    RecordReviewState three(records, addTestRecord(records, spec));
    three.soundLevels = std::vector<std::optional<RecordSoundLevels>>{
        soundLevels(-3.01, -3.0, -3.0, 0.0, "dBFS"), std::nullopt,
        soundLevels(-std::numeric_limits<double>::infinity(), -10.0, -10.0, -7.0, "dBFS")};
    rows = three.detailRows(AppLocalizations::chinese());
    ASSERT_EQ(rows.size(), 11u);
    // The channel without readouts is left out, but the third keeps its own number. Minus infinity
    // prints as "--" and still carries its unit.
    EXPECT_EQ(rows[7], std::make_pair(std::string("LAeq:"), std::string("输入 1: -3.01 dBFS(A)\n输入 3: -- dBFS(A)")));
    EXPECT_EQ(rows[10].second, "输入 1: 0 dBFS(C)\n输入 3: -7 dBFS(C)");

    // Nothing to read: no rows at all.
    three.soundLevels = std::vector<std::optional<RecordSoundLevels>>(3);
    EXPECT_EQ(three.detailRows(en).size(), 7u);
}

// A level near 0 dBFS, as a loud record's peak: a plain decimal, never "435.1m dBFS(C)".
TEST_F(RecordReviewStateTest, DetailsWriteLevelsBetweenMinusOneAndOneAsPlainDecimals)
{
    RecordSpec spec;
    spec.unit = "";
    RecordReviewState& s = review(spec);
    struct Case {
        int digits;
        double eq;
        double peak;
        const char* eqText;
        const char* peakText;
    };
    // The digits count from the first nonzero figure: -0.01234 keeps all four at 4 digits,
    // -0.43518 at 3 becomes -0.435, and -0.123456789 at 6 rounds to -0.123457.
    const Case cases[] = {
        {4, -0.5, 0.4351, "-0.5 dBFS(A)", "0.4351 dBFS(C)"},
        {4, -0.01234, 0.001, "-0.01234 dBFS(A)", "0.001 dBFS(C)"},
        {3, -0.43518, 0.5, "-0.435 dBFS(A)", "0.5 dBFS(C)"},
        {6, 0.0, -0.123456789, "0 dBFS(A)", "-0.123457 dBFS(C)"},
    };
    for (const Case& c : cases) {
        getPreferences().setDigits(c.digits);
        s.soundLevels = std::vector<std::optional<RecordSoundLevels>>{soundLevels(c.eq, c.eq, c.eq, c.peak, "dBFS")};
        const auto rows = s.detailRows(en);
        ASSERT_EQ(rows.size(), 11u);
        EXPECT_EQ(rows[7], std::make_pair(std::string("LAeq:"), std::string(c.eqText)));
        EXPECT_EQ(rows[10], std::make_pair(std::string("LCpeak:"), std::string(c.peakText)));
    }
}

// A cancel keeps no levels (the next details compute again), and the details say why they hold none.
TEST_F(RecordReviewStateTest, ACancelledComputationIsARowThatSaysSo)
{
    RecordSpec spec;
    spec.unit = "Pa";
    RecordReviewState& s = review(spec);
    const struct {
        const AppLocalizations& texts;
        const char* label;
        const char* said;
    } cases[] = {{en, "Sound Levels:", "Not computed: cancelled."},
                 {AppLocalizations::chinese(), "声级:", "未计算：已取消。"}};
    for (const auto& c : cases) {
        // The job never runs; setting its status is enough to take the cancel path. Both languages
        // go through the same state, so the second message must replace the first.
        RecordLevelJob job;
        job.status = RecordLevelStatus::Cancelled;
        s.soundLevelsEnded(job, c.texts);
        EXPECT_FALSE(s.soundLevels);
        const auto rows = s.detailRows(c.texts);
        ASSERT_EQ(rows.size(), 8u) << c.said;
        EXPECT_EQ(rows[7], std::make_pair(std::string(c.label), std::string(c.said)));
    }
}

TEST_F(RecordReviewStateTest, AFailedComputationIsARowWithItsCause)
{
    RecordSpec spec;
    spec.unit = "Pa";
    RecordReviewState& s = review(spec);
    // The cause is stored as finished text and shown unchanged; the label in front of it follows
    // the language given to detailRows.
    s.soundLevelFailure = "the file is missing";
    const auto rows = s.detailRows(en);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[7], std::make_pair(std::string("Sound Levels:"), std::string("the file is missing")));
    EXPECT_EQ(s.detailRows(AppLocalizations::chinese())[7].first, "声级:");
}

} // namespace
} // namespace sonvarex::ui

namespace sonvarex::ui {
namespace {

// A 2 s tone of 1 kHz at 4096 Hz: 1024-sample frames of 0.25 s, 8 of them.
class RecordReviewSpectrogramTest : public testing::DataFolderTest {
protected:
    void SetUp() override
    {
        setNativeLibraryFileNameForTesting({});
        settings.lines = 1024;
        settings.avgNum = 1;
        settings.fftSpecUnit = SpectrumUnit::amplitude;
        testing::ToneRecordSpec spec;
        spec.rate = 4096;
        spec.pieces = {{1000.0, 1.0, 2.0}};
        record = testing::writeToneRecord(spec);
        store.addRecord(record);
        state = std::make_unique<RecordReviewState>(store, record);
        state->onViewChanged = [this](ReviewView view) { views.push_back(view); };
    }

    // Runs the job the page runs, cancelled after cancelAfter steps when given.
    void compute(std::optional<int> cancelAfter = std::nullopt)
    {
        RecordSpectrogramJob job(4, rows);
        state->startSpectrogram(job, settings, getPreferences());
        for (int steps = 0; !job.finished(); ++steps) {
            // The check stands before the step, so compute(0) cancels before any work is done. One
            // step still follows a cancel, after which the loop asks finished() again.
            if (cancelAfter && steps == *cancelAfter)
                job.cancel();
            job.step();
        }
        ++computations;
        state->spectrogramEnded(job, rows, en);
    }

    RecordStore store;
    RecordInfoPtr record;
    std::unique_ptr<RecordReviewState> state;
    AnalysisSettings settings;
    const SpectrogramRows rows{0.0, 2048.0, AxisMode::linear, 16}; // 128 Hz per row
    std::vector<ReviewView> views;
    int computations = 0;
    const AppLocalizations& en = AppLocalizations::english();
};

TEST_F(RecordReviewSpectrogramTest, PlanGivesAColumnPerPixelAndSharesTheChartsHeightAmongTheLanes)
{
    PreferencesStore preferences;
    preferences.fftAxisX = AxisSettings(1.0, 1000.0, AxisMode::linear, true);
    // A lane's caption takes 24 pixels; at most eight lanes share the height; a lane keeps 8 rows at least.
    struct Case {
        int inputs;
        int pixelRows;
        int rows;
    };
    for (const Case c : {Case{1, 424, 400}, Case{2, 424, 188}, Case{8, 424, 29}, Case{12, 424, 29}, Case{1, 20, 8},
                         Case{3, 0, 8}}) {
        // The lanes are the inputs, at most 8. One at 424 px keeps 424 - 24 = 400 rows, two keep
        // 212 - 24 = 188, eight keep 53 - 24 = 29, and twelve count as eight. At 20 px or 0 px
        // nothing is left after the caption, so the minimum of 8 applies.
        record->chs = c.inputs;
        const auto plan = state->planSpectrogram(300, c.pixelRows, settings, preferences, en);
        ASSERT_TRUE(plan) << c.inputs << " inputs, " << c.pixelRows << " px";
        EXPECT_EQ(plan->columns, 300);
        EXPECT_EQ(plan->rows.count, c.rows) << c.inputs << " inputs, " << c.pixelRows << " px";
        EXPECT_EQ(plan->rows.mode, AxisMode::linear);
        // On a linear axis the rows start at 0 Hz, not at the 1.0 the preferences' axis begins
        // with.
        EXPECT_EQ(plan->rows.min, 0.0);
    }
}

TEST_F(RecordReviewSpectrogramTest, PlanOfLinesZeroTakesOneSecondOfTheRecordsRateAFrame)
{
    PreferencesStore preferences;
    preferences.fftAxisX = AxisSettings(1.0, 1000.0, AxisMode::log, true);
    // On a log axis the rows start at the first line, the rate over the frame length: a one-second frame
    // resolves 1 Hz, a frame of 1024 samples at 4096 Hz 4 Hz.
    struct Case {
        int lines;
        double firstLine;
    };
    // 0 and 4096 must agree, because 4096 samples at this record's rate last exactly one second.
    for (const Case c : {Case{0, 1.0}, Case{1024, 4.0}, Case{4096, 1.0}}) {
        settings.lines = c.lines;
        const auto plan = state->planSpectrogram(100, 200, settings, preferences, en);
        ASSERT_TRUE(plan) << c.lines;
        EXPECT_DOUBLE_EQ(plan->rows.min, c.firstLine) << c.lines;
        EXPECT_EQ(plan->rows.mode, AxisMode::log);
    }
}

TEST_F(RecordReviewSpectrogramTest, PlanOfLinesThatLeaveNoFrequencyGoesBackToTheWaveformAndSaysWhy)
{
    settings.lines = 1; // a one-sample frame has no line above 0 Hz
    for (const auto& [l, told] :
         {std::pair{&AppLocalizations::english(),
                    "Cannot show the spectrogram: the spectrum's lines at the record's rate leave no frequency to "
                    "show."},
          std::pair{&AppLocalizations::chinese(), "无法显示时频图：在记录的采样率下，频谱的线数没有可显示的频率。"}}) {
        // The failed plan switched the view back and kept nothing, so in the second language the
        // choice again asks for a computation.
        ASSERT_TRUE(state->chooseView(ReviewView::spectrogram));
        EXPECT_FALSE(state->planSpectrogram(100, 200, settings, getPreferences(), *l));
        EXPECT_EQ(state->view, ReviewView::waveform);
        EXPECT_EQ(state->spectrogramFailure, told);
    }
}

TEST_F(RecordReviewSpectrogramTest, IsComputedWhenFirstChosenAndKeptWhileThePageIsOpen)
{
    EXPECT_EQ(state->view, ReviewView::waveform);
    // chooseView returns true when the spectrogram still has to be computed. The view switches at
    // once, before the job runs.
    EXPECT_TRUE(state->chooseView(ReviewView::spectrogram));
    compute();
    ASSERT_TRUE(state->spectrogram);
    EXPECT_EQ(state->view, ReviewView::spectrogram);
    EXPECT_DOUBLE_EQ(state->spectrogramSeconds(), 2.0);
    EXPECT_FALSE(state->chooseView(ReviewView::waveform));
    EXPECT_FALSE(state->chooseView(ReviewView::spectrogram)) << "kept: nothing to compute again";
    // Switching to a kept spectrogram is reported like the first time. A computation that succeeds
    // reports no view change of its own, hence three entries.
    EXPECT_EQ(views, (std::vector{ReviewView::spectrogram, ReviewView::waveform, ReviewView::spectrogram}));
}

TEST_F(RecordReviewSpectrogramTest, ACancelGoesBackToTheWaveformAndKeepsNothing)
{
    ASSERT_TRUE(state->chooseView(ReviewView::spectrogram));
    compute(0);
    EXPECT_EQ(state->view, ReviewView::waveform);
    EXPECT_EQ(views.back(), ReviewView::waveform);
    EXPECT_FALSE(state->spectrogram);
    // A cancel is not a failure, so no text is left to show.
    EXPECT_TRUE(state->spectrogramFailure.empty());
    EXPECT_TRUE(state->chooseView(ReviewView::spectrogram)) << "chosen again, computed again";
}

TEST_F(RecordReviewSpectrogramTest, AFailureGoesBackToTheWaveformWithItsCauseInThePagesLanguage)
{
    std::filesystem::remove(state->recordFilePath());
    for (const auto& [l, told] :
         {std::pair{&AppLocalizations::english(), "Cannot show the spectrogram: the file is missing."},
          std::pair{&AppLocalizations::chinese(), "无法显示时频图：文件不存在。"}}) {
        ASSERT_TRUE(state->chooseView(ReviewView::spectrogram));
        RecordSpectrogramJob job(4, rows);
        // Started directly on the job rather than through the state, so that its refusal can be
        // checked. The job is then handed over without a single step, and the state words the
        // cause in the page's language.
        EXPECT_FALSE(job.start(state->recordFilePath(), *record, settings, getPreferences()));
        state->spectrogramEnded(job, rows, *l);
        EXPECT_EQ(state->view, ReviewView::waveform);
        EXPECT_EQ(state->spectrogramFailure, told);
        EXPECT_FALSE(state->spectrogram);
    }
}

TEST_F(RecordReviewSpectrogramTest, ARecordShorterThanAFrameShowsThatFrameToItsEnd)
{
    settings.lines = 16384; // 4 s a frame: the 2 s record is half of one, zeros after it
    ASSERT_TRUE(state->chooseView(ReviewView::spectrogram));
    compute();
    EXPECT_EQ(state->view, ReviewView::spectrogram);
    ASSERT_TRUE(state->spectrogram);
    EXPECT_EQ(state->spectrogram->columns, 1);
    // The single column spans 4 s, but the time shown stops at the record's own 2 s, without the
    // zeros behind it.
    EXPECT_DOUBLE_EQ(state->spectrogramSeconds(), 2.0);
    EXPECT_TRUE(state->spectrogramFailure.empty());
}

TEST_F(RecordReviewSpectrogramTest, MarksAreLinesAtTheirTimesAndTheABSpanAsTheWaveformShadesIt)
{
    ASSERT_TRUE(state->chooseView(ReviewView::spectrogram));
    compute();
    // The frames match the times at 4096 Hz: 0.5 s is 2048 and 1.25 s is 5120.
    record->segments = {{"Seg 1", 0.5, 2048}, {"Seg 2", 1.25, 5120}};
    using Span = std::optional<std::pair<double, double>>;
    struct Case {
        const char* what;
        std::optional<std::size_t> a, b;
        Span span;
    };
    const Case cases[] = {
        {"no choice", std::nullopt, std::nullopt, std::nullopt},
        {"A alone: to the end", 0, std::nullopt, Span{{0.5, 2.0}}},
        {"B alone: from the start", std::nullopt, 1, Span{{0.0, 1.25}}},
        {"A and B", 0, 1, Span{{0.5, 1.25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one record, so the choices of the case before have to be cleared first.
        record->markA.reset();
        record->markB.reset();
        if (c.a)
            record->markA = record->segments[*c.a];
        if (c.b)
            record->markB = record->segments[*c.b];
        const SpectrogramMarks marks = state->spectrogramMarks();
        // Both marks are drawn in each case; choosing A or B changes the shaded span and not the
        // lines.
        EXPECT_EQ(marks.lines, (std::vector{0.5, 1.25}));
        EXPECT_EQ(marks.span, c.span);
    }
}

TEST_F(RecordReviewSpectrogramTest, LevelsAreInDecibelsOfFullScaleForAnInputWithoutCalibration)
{
    testing::ToneRecordSpec spec;
    spec.name = "Plain";
    spec.rate = 4096;
    spec.calibrated = false;
    spec.unit = "";
    spec.pieces = {{1000.0, 0.5, 1.0}};
    const RecordInfoPtr plain = testing::writeToneRecord(spec);
    store.addRecord(plain);
    // The unit belongs to a computed spectrogram, so it is empty until there is one.
    EXPECT_EQ(state->spectrogramLevelUnit(en, getPreferences()), "") << "nothing computed yet";
    ASSERT_TRUE(state->chooseView(ReviewView::spectrogram));
    compute();
    EXPECT_EQ(state->spectrogramLevelUnit(en, getPreferences()), "dB re 20 uPa, peak");
    // compute() works through the state, so replacing it is enough to analyse the plain record.
    // The new state has computed nothing, and chooseView asks for a computation again.
    state = std::make_unique<RecordReviewState>(store, plain);
    ASSERT_TRUE(state->chooseView(ReviewView::spectrogram));
    compute();
    EXPECT_EQ(state->spectrogramLevelUnit(en, getPreferences()), "dBFS, peak");
}

} // namespace
} // namespace sonvarex::ui
