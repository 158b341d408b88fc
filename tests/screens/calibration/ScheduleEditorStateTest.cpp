// The schedule editor's rules: where a new item starts, the values an item takes, the unit choices, and saves
// that report their real outcome.
#include "screens/calibration/ScheduleEditorState.h"

#include <gtest/gtest.h>

#include "screens/calibration/CalibrationTestSupport.h"
#include "storage/PreferencesStore.h"
#include "storage/ScheduleStore.h"

namespace sonvarex::ui {
namespace {

// Edits schedules through ScheduleEditorState and checks both the message an edit returns and the
// schedule it leaves behind. An empty message means the edit was taken; a refused one must leave
// the items and the modified flag as they were. Most tests work on a schedule in memory, and the
// save test goes through ScheduleStore to see what the file really holds. The marks, ranges and
// list lines come from free functions that need no editor state.
const AppLocalizations& englishTexts = AppLocalizations::english();

// Items keep the order given. The reference of 9.81 differs from the values the tests type in, so
// finding it again shows that an item was left alone.
CalibrationSchedulePtr editedSchedule(std::vector<double> frequencies)
{
    auto schedule = std::make_shared<CalibrationSchedule>();
    schedule->unit = "g";
    for (double f : frequencies)
        schedule->items.push_back({f, 9.81, 0.0});
    return schedule;
}

std::vector<double> itemFrequencies(const CalibrationSchedule& schedule)
{
    std::vector<double> f;
    for (const ScheduleItem& item : schedule.items)
        f.push_back(item.freq);
    return f;
}

class ScheduleEditorStateTest : public testing::DataFolderTest {};

TEST_F(ScheduleEditorStateTest, TheAddDialogStartsFromTheLastItems)
{
    struct Case {
        std::vector<double> frequencies;
        double frequency;
    };
    // With items present, the expected frequency is twice the last one: 159.2 gives 318.4. The
    // pairs {20, 20} and {0, 5} guard against deriving the step from the last two items, where the
    // ratio would be 1 or a division by zero.
    for (const Case& c : {Case{{}, 10.0}, Case{{159.2}, 318.4}, Case{{10, 20}, 40.0}, Case{{20, 20}, 40.0},
                          Case{{0, 5}, 10.0}}) {
        ScheduleEditorState state(editedSchedule(c.frequencies));
        const auto [f, a] = state.nextItemDefaults();
        EXPECT_DOUBLE_EQ(f, c.frequency);
        // The reference is carried over from the existing items, and 1.0 serves an empty schedule.
        EXPECT_DOUBLE_EQ(a, c.frequencies.empty() ? 1.0 : 9.81);
    }
}

TEST_F(ScheduleEditorStateTest, ItemsStaySortedByFrequency)
{
    ScheduleEditorState state(editedSchedule({10, 100}));
    EXPECT_EQ(state.addItem(englishTexts, "50", "1"), "");
    EXPECT_EQ(itemFrequencies(*state.schedule), (std::vector<double>{10, 50, 100}));
    EXPECT_TRUE(state.modified);
    // Index 0 is the point at 10 Hz, which moves to the end once it becomes 1000. Indexes
    // therefore do not survive a change of frequency, and the reference edit below has to address
    // the same point as index 2.
    EXPECT_EQ(state.editFrequency(englishTexts, 0, "1000"), "");
    EXPECT_EQ(itemFrequencies(*state.schedule), (std::vector<double>{50, 100, 1000}));
    EXPECT_EQ(state.editReference(englishTexts, 2, "0.5"), "");
    EXPECT_EQ(itemFrequencies(*state.schedule), (std::vector<double>{50, 100, 1000})) << "a reference never reorders";
    EXPECT_EQ(state.schedule->items[2].amp, 0.5);
    state.deleteItem(0);
    EXPECT_EQ(itemFrequencies(*state.schedule), (std::vector<double>{100, 1000}));
}

TEST_F(ScheduleEditorStateTest, ValuesNotAboveZeroAreRefusedAndOthersStoredAsTyped)
{
    struct Case {
        const char* text;
        std::optional<double> frequency; // none: refused
        std::optional<double> reference;
    };
    // "inf" and "nan" are texts that number parsers commonly accept, so they need a refusal of
    // their own. "1e-9" and "50000" lie outside the range the dialog shows and are stored even so:
    // that range informs and does not limit.
    const std::vector<Case> cases{
        {"0", std::nullopt, std::nullopt},   {"-5", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt}, {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt}, {"50000", 50000.0, 50000.0},
        {"1e-9", 1e-9, 1e-9},                {"5e8", 5e8, 5e8},
        {"159.2", 159.2, 159.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new state per text, so that the modified flag checked below cannot stem from an
        // earlier row.
        ScheduleEditorState state(editedSchedule({100}));
        const std::string frequencyMessage = state.editFrequency(englishTexts, 0, c.text);
        // A refused text must leave the old 100.0 in place, neither cleared nor clamped.
        EXPECT_EQ(state.schedule->items[0].freq, c.frequency.value_or(100.0));
        EXPECT_EQ(frequencyMessage.empty(), c.frequency.has_value()) << frequencyMessage;
        const std::string referenceMessage = state.editReference(englishTexts, 0, c.text);
        EXPECT_EQ(state.schedule->items[0].amp, c.reference.value_or(9.81));
        EXPECT_EQ(referenceMessage.empty(), c.reference.has_value()) << referenceMessage;
        if (!c.frequency) {
            EXPECT_EQ(frequencyMessage, "The frequency must be a number above 0.");
            EXPECT_EQ(referenceMessage, "The reference must be a number above 0.");
            // Checked before the addItem calls, so it speaks for the two refused edits.
            EXPECT_FALSE(state.modified);
            // The other field holds a valid value in both calls, and 10 Hz is not yet in the
            // schedule, so the refusal must come from the text under test.
            EXPECT_NE(state.addItem(englishTexts, c.text, "1"), "");
            EXPECT_NE(state.addItem(englishTexts, "10", c.text), "");
            EXPECT_EQ(state.schedule->items.size(), 1u);
        }
    }
}

TEST_F(ScheduleEditorStateTest, APointNoDeviceCanMeasureIsKeptAndMarkedWithTheReason)
{
    // The highest rate a device is asked for is 48000 Hz: its run's spectrum ends at 48000 / 2.56 = 18750 Hz.
    struct Case {
        double frequency;
        const char* english; // "" unmarked
        const char* chinese;
    };
    const char* above = "Not measurable: no device rate measures above 18750.0 Hz";
    const char* aboveZh = "无法测量：没有设备的采样率能测量高于 18750.0 Hz 的频率";
    // 18750 is still measurable and 18751 is not. 23999.9 lies below half of 48000 and is marked
    // all the same, which rules out a limit at half the rate.
    const std::vector<Case> cases{
        {159.2, "", ""}, {18750, "", ""}, {18751, above, aboveZh}, {23999.9, above, aboveZh}, {50000, above, aboveZh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        EXPECT_EQ(scheduleFrequencyMark(englishTexts, c.frequency), c.english);
        EXPECT_EQ(scheduleFrequencyMark(AppLocalizations::chinese(), c.frequency), c.chinese);
    }
    EXPECT_EQ(rangeLabel(scheduleFrequencySpec()), "(0.0001 ~ 18750.0)") << "the edit dialog shows the same limit";
}

// With the current sensor the mark and the field's limit follow the rate its run will sample at: the Options
// rate where offered, else the sensor's first rate; the limit is that rate's span, rate / 2.56.
TEST_F(ScheduleEditorStateTest, APointIsMarkedAtTheRateTheCurrentSensorsRunSamplesAt)
{
    struct Case {
        std::vector<int> rates;
        double frequency;
        const char* english; // "" unmarked
        const char* range;
    };
    const char* at16k = "Not measurable with the current sensor: its run samples at 16000 Hz and measures up to 6250.0 Hz";
    const char* at48k =
        "Not measurable with the current sensor: its run samples at 48000 Hz and measures up to 18750.0 Hz";
    // Options is set to 16000 Hz below. Where the sensor offers it, it wins over the first entry
    // and the limit is 6250 Hz; {48000, 44100} lacks it and falls back to 48000 Hz; {8000} gives
    // 8000 / 2.56 = 3125 Hz. The range depends on the rates and not on the frequency, so it stays
    // the same for marked and unmarked points.
    const std::vector<Case> cases{
        {{48000, 16000}, 6250, "", "(0.0001 ~ 6250.0)"},
        {{48000, 16000}, 6251, at16k, "(0.0001 ~ 6250.0)"},
        {{48000, 16000}, 7999.9, at16k, "(0.0001 ~ 6250.0)"},
        {{48000, 44100}, 10000, "", "(0.0001 ~ 18750.0)"}, // not offered: 48000 Hz
        {{48000, 44100}, 18750, "", "(0.0001 ~ 18750.0)"},
        {{48000, 44100}, 18751, at48k, "(0.0001 ~ 18750.0)"},
        {{8000}, 3125, "", "(0.0001 ~ 3125.0)"},
        {{8000}, 3126,
         "Not measurable with the current sensor: its run samples at 8000 Hz and measures up to 3125.0 Hz",
         "(0.0001 ~ 3125.0)"},
    };
    getPreferences().defSampleFreq = 16000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        // Passing a sensor switches both functions from the general limit to that sensor's own, in
        // the wording as well as in the number.
        auto sensor = std::make_shared<Sensor>();
        sensor->freqs = c.rates;
        EXPECT_EQ(scheduleFrequencyMark(englishTexts, c.frequency, sensor), c.english);
        EXPECT_EQ(rangeLabel(scheduleFrequencySpec(sensor)), c.range);
    }
    auto sensor = std::make_shared<Sensor>();
    sensor->freqs = {16000};
    EXPECT_EQ(scheduleFrequencyMark(AppLocalizations::chinese(), 10000, sensor),
              "当前传感器无法测量：校准以 16000 Hz 采样，只能测量不高于 6250.0 Hz 的频率");
}

TEST_F(ScheduleEditorStateTest, APointThatIsAlreadyThereIsNotAddedAgain)
{
    ScheduleEditorState state(editedSchedule({10, 100}));
    EXPECT_EQ(state.addItem(englishTexts, "100", "2"), "The schedule already has a point at 100.0 Hz: nothing was added.");
    // "100" and "100.0" count as the same point, since the comparison is of numbers and not of the
    // typed text.
    EXPECT_EQ(state.addItem(AppLocalizations::chinese(), "100.0", "2"), "校准方案中已有 100.0 Hz 的校准点，未添加。");
    EXPECT_EQ(itemFrequencies(*state.schedule), (std::vector<double>{10, 100}));
    // The typed reference of 2 must not slip into the existing point when the add is refused.
    EXPECT_EQ(state.schedule->items[1].amp, 9.81);
    EXPECT_FALSE(state.modified);
    // Moving a point onto another is refused the same way.
    EXPECT_EQ(state.editFrequency(englishTexts, 0, "100"),
              "The schedule already has a point at 100.0 Hz: the point was not changed.");
    EXPECT_EQ(itemFrequencies(*state.schedule), (std::vector<double>{10, 100}));
    EXPECT_EQ(state.editFrequency(englishTexts, 1, "100"), "") << "a point keeps its own frequency";

    // Two frequencies past every rate stay two points.
    EXPECT_EQ(state.addItem(englishTexts, "50000", "1"), "");
    // Both lie above the highest measurable frequency, yet they must not be treated as one point
    // at the limit.
    EXPECT_EQ(state.addItem(englishTexts, "100000", "1"), "");
    EXPECT_EQ(itemFrequencies(*state.schedule), (std::vector<double>{10, 100, 50000, 100000}));
}

TEST_F(ScheduleEditorStateTest, TheUnitTypeOffersItsUnitsAndTakesThePreferredOne)
{
    ScheduleEditorState state(editedSchedule({100}));
    // Without a unit there is no quantity and no unit to offer, but the list of quantities is
    // still filled so that the user can pick one.
    state.schedule->unit = "";
    state.loadUnits();
    EXPECT_EQ(state.quantity, "");
    EXPECT_TRUE(state.units.empty());
    EXPECT_EQ(state.quantities.size(), 6u);

    // A change of type fills the units and also writes the preferred unit into the schedule, which
    // is why it counts as a modification.
    state.changeUnitType("pressure");
    EXPECT_EQ(state.quantity, "pressure");
    EXPECT_EQ(state.schedule->unit, getPreferences().displayUnitFor("pressure"));
    ASSERT_FALSE(state.units.empty());
    EXPECT_EQ(state.units.back(), "dB");
    EXPECT_TRUE(state.modified);

    // A unit that belongs to no known quantity leaves the type blank, but loading must not
    // overwrite the text stored in the schedule.
    state.schedule->unit = "furlong";
    state.loadUnits();
    EXPECT_EQ(state.quantity, "");
    EXPECT_EQ(state.schedule->unit, "furlong");

    // The change of type above has set the flag, so it is cleared first; otherwise the check after
    // setName could not tell what set it.
    state.modified = false;
    state.setName("");
    EXPECT_FALSE(state.modified) << "an empty name changes nothing";
    EXPECT_EQ(quantityLabel(englishTexts, "force"), "Force");
    EXPECT_EQ(quantityLabel(englishTexts, "mass"), "");
}

TEST_F(ScheduleEditorStateTest, ASaveIsReportedOnlyWhenTheFileWasWritten)
{
    CalibrationSchedulePtr schedule;
    {
        // This store lives in its own block, and the checks further down open new ones, so they
        // see what was written and not what this object remembers.
        ScheduleStore store;
        store.ensureSchedulesLoaded();
        schedule = store.newSchedule();
        ASSERT_TRUE(store.addSchedule(schedule));
    }
    // The four built-in schedules come first, so the new one is numbered 5.
    EXPECT_EQ(schedule->name, "Schedule 5");
    ScheduleEditorState state(schedule);
    state.setName("Shaker");
    EXPECT_TRUE(state.save());
    EXPECT_FALSE(state.modified);
    {
        ScheduleStore store;
        // The added schedule stands last, and the save must have replaced it there under its new
        // name.
        EXPECT_EQ(schedulesSnapshot(store).back()->name, "Shaker");
    }

    state.setName("Lost");
    // From here on writes fail, so save() and deleteSchedule() must both return false, and the
    // edit must stay marked as unsaved for a later try.
    testing::makeStoreWritesFail(folder);
    EXPECT_FALSE(state.save());
    EXPECT_TRUE(state.modified) << "still unsaved";
    EXPECT_FALSE(state.deleteSchedule());
    // Points the lookup back at the test's own folder so that writes succeed again; the delete
    // below depends on it.
    setDocumentsLookup([this]() -> std::optional<std::filesystem::path> { return folder.documents(); });

    // A schedule the file no longer holds is not "saved".
    ASSERT_TRUE(state.deleteSchedule());
    state.setName("Gone");
    // Writing is possible again, so this failure comes from the deleted schedule. The count of
    // four below confirms that the save did not add it back.
    EXPECT_FALSE(state.save());
    ScheduleStore store;
    EXPECT_EQ(schedulesSnapshot(store).size(), 4u);
}

TEST_F(ScheduleEditorStateTest, TheListRowShowsTheUnitAndTheFrequencyRange)
{
    EXPECT_EQ(scheduleUnitLine(englishTexts, *editedSchedule({})), "Unit: g");
    // An empty schedule has no lowest or highest frequency, so question marks take their place.
    EXPECT_EQ(scheduleFrequencyLine(englishTexts, *editedSchedule({})), "Frequency (Hz): ? - ?");
    EXPECT_EQ(scheduleFrequencyLine(englishTexts, *editedSchedule({10, 1000})), "Frequency (Hz): 10.0 - 1000.0");
}

} // namespace
} // namespace sonvarex::ui
