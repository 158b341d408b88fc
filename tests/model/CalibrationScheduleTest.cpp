/*
 * Exercises calibration schedules: their JSON form, sorting, copying, and the progress of a step
 * while its level is held. Reading starts from default values, skips items lacking a key, throws
 * on values of the wrong type and leaves the items sorted by frequency. The measured value of an
 * item belongs to a run, so it is neither written nor copied. Progress is computed from time
 * points passed in, which keeps those tests independent of the real clock.
 */
#include "model/CalibrationSchedule.h"

#include <cmath>
#include <gtest/gtest.h>

namespace sonvarex {
namespace {

using namespace std::chrono_literals;

// Gathers the frequencies in item order, so that an ordering can be checked with one vector
// comparison.
std::vector<double> freqs(const CalibrationSchedule& schedule)
{
    std::vector<double> out;
    for (const auto& item : schedule.items)
        out.push_back(item.freq);
    return out;
}

TEST(CalibrationScheduleJson, WritesTheKeysInFileOrderWithRealsAndTheSpectrumUnitIndex)
{
    CalibrationSchedule schedule;
    schedule.name = "Acoustic 94dB @ 1kHz";
    schedule.unit = "dB";
    schedule.id = 3;
    schedule.specU = SpectrumUnit::rms;
    // The 7.5 is a nonzero measured value, there to show that it does not reach the text.
    schedule.items = {{250.0, 114.0, 7.5}, {1000.0, 94.0, 0.0}};
    // measured is run time only and never written.
    EXPECT_EQ(encodeJson(scheduleToJson(schedule)),
              R"({"name":"Acoustic 94dB @ 1kHz","unit":"dB","id":3,"specU":1,)"
              R"("items":[{"freq":250.0,"amp":114.0},{"freq":1000.0,"amp":94.0}]})");
}

TEST(CalibrationScheduleReading, ReadsBackWhatScheduleToJsonWrote)
{
    CalibrationSchedule schedule;
    schedule.name = "Vibration 1g @ 159.2Hz";
    schedule.unit = "g";
    // This id does not fit in 32 bits, so any narrowing on the way out or back would change it.
    schedule.id = 9000000000;
    schedule.specU = SpectrumUnit::esd;
    schedule.items = {{-0.0, 0.25, 0.0}, {159.2, 1.0, 0.0}};
    CalibrationSchedule read;
    readSchedule(read, decodeJson(encodeJson(scheduleToJson(schedule))));
    EXPECT_EQ(read.name, schedule.name);
    EXPECT_EQ(read.unit, "g");
    EXPECT_EQ(read.id, 9000000000);
    EXPECT_EQ(read.specU, SpectrumUnit::esd);
    ASSERT_EQ(read.items.size(), 2u);
    // -0.0 == 0.0 is true, so an equality check could not tell whether the sign survived the round
    // trip.
    EXPECT_TRUE(std::signbit(read.items[0].freq));
    EXPECT_EQ(read.items[1].freq, 159.2);
    EXPECT_EQ(read.items[1].amp, 1.0);
}

TEST(CalibrationScheduleReading, AnObjectWithOnlyANameTakesTheNewValues)
{
    CalibrationSchedule schedule;
    // Every field starts with something other than its default, which shows that absent keys reset
    // fields instead of leaving old contents in place.
    schedule.unit = "left over";
    schedule.id = 7;
    schedule.specU = SpectrumUnit::psd;
    schedule.items = {{1.0, 1.0, 1.0}};
    readSchedule(schedule, decodeJson(R"({"name":"Only a name"})"));
    EXPECT_EQ(schedule.name, "Only a name");
    EXPECT_EQ(schedule.unit, "");
    EXPECT_EQ(schedule.id, 0);
    EXPECT_EQ(schedule.specU, SpectrumUnit::amplitude);
    EXPECT_TRUE(schedule.items.empty());
}

TEST(CalibrationScheduleReading, SkipsItemsWithoutFreqOrAmpNotesThemAndSortsTheRest)
{
    CalibrationSchedule schedule;
    ReadLog log;
    readSchedule(schedule,
                 decodeJson(R"({"items":[{"freq":1000.0},{"freq":250.0,"amp":1.0},{"amp":3.0},)"
                            R"({"freq":100.0,"amp":2.0}]})"),
                 &log);
    // Two of the four items lack a key and are dropped, each leaving one entry in the log. The
    // other two arrive as 250 then 100 and end up in ascending order.
    ASSERT_EQ(schedule.items.size(), 2u);
    EXPECT_EQ(schedule.items[0].freq, 100.0);
    EXPECT_EQ(schedule.items[0].amp, 2.0);
    EXPECT_EQ(schedule.items[1].freq, 250.0);
    EXPECT_EQ(schedule.items[1].amp, 1.0);
    EXPECT_EQ(schedule.items[0].measured, 0.0);
    EXPECT_EQ(log.skipped.size(), 2u);
}

TEST(CalibrationScheduleReading, RefusesValuesOfAnotherTypeAndSpectrumUnitsOutsideTheEnumeration)
{
    // A missing freq or amp merely skips the item, but a key that is present with the wrong type
    // throws, null and integers included. For specU the valid indexes run from 0 to 5, so 6 is the
    // first one too high.
    const char* bad[] = {
        R"({"specU":6})",
        R"({"specU":-1})",
        R"({"specU":1.0})",
        R"({"specU":null})",
        R"({"id":3.0})",
        R"({"id":"3"})",
        R"({"name":5})",
        R"({"unit":null})",
        R"({"items":{}})",
        R"({"items":null})",
        R"({"items":[3]})",
        R"({"items":[{"freq":1000,"amp":94.0}]})",
        R"({"items":[{"freq":1000.0,"amp":94}]})",
        R"({"items":[{"freq":null,"amp":94.0}]})",
        R"([])",
    };
    for (const char* text : bad) {
        CalibrationSchedule schedule;
        EXPECT_THROW(readSchedule(schedule, decodeJson(text)), JsonReadError) << text;
    }
}

TEST(CalibrationScheduleSorting, OrdersByAscendingFrequencyWithNegativeZeroFirst)
{
    CalibrationSchedule schedule;
    // 0.0 is placed ahead of -0.0 on purpose: plain less-than treats them as equal, so a stable
    // sort using it would leave them in this order.
    schedule.items = {{1000.0, 1.0, 0.0}, {0.0, 2.0, 0.0}, {-5.0, 3.0, 0.0}, {-0.0, 4.0, 0.0}, {250.0, 5.0, 0.0}};
    sortScheduleItems(schedule);
    const auto sorted = freqs(schedule);
    ASSERT_EQ(sorted, (std::vector<double>{-5.0, -0.0, 0.0, 250.0, 1000.0}));
    // The vector comparison above accepts either zero in either place, so the signs are checked
    // here. The amp of 4.0 then shows that the whole item moved, not just its frequency.
    EXPECT_TRUE(std::signbit(schedule.items[1].freq));
    EXPECT_FALSE(std::signbit(schedule.items[2].freq));
    EXPECT_EQ(schedule.items[1].amp, 4.0);
}

TEST(CalibrationScheduleCopy, CopiesEveryStoredFieldAndStartsMeasuredAtZero)
{
    CalibrationSchedule schedule;
    schedule.name = "A";
    schedule.unit = "m/s^2";
    schedule.id = 12;
    schedule.specU = SpectrumUnit::power;
    // The source holds nonzero measured values, so the zeros expected in the copy cannot have come
    // from it.
    schedule.items = {{80.0, 10.0, 9.7}, {160.0, 10.0, 9.9}};
    CalibrationSchedule copy = copySchedule(schedule);
    EXPECT_EQ(copy.name, "A");
    EXPECT_EQ(copy.unit, "m/s^2");
    EXPECT_EQ(copy.id, 12);
    EXPECT_EQ(copy.specU, SpectrumUnit::power);
    ASSERT_EQ(copy.items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copy.items[i].freq, schedule.items[i].freq);
        EXPECT_EQ(copy.items[i].amp, 10.0);
        EXPECT_EQ(copy.items[i].measured, 0.0);
    }
}

TEST(CalibrationScheduleStepProgress, AdvancesInWholeSecondsOfTheStableTimeAndStopsAtOne)
{
    const auto start = std::chrono::system_clock::time_point{} + 1000000s;
    struct Case {
        std::chrono::milliseconds elapsed;
        double expected;
    };
    // Elapsed time is cut to whole seconds before dividing by the stable time of 6 s: 1999 ms
    // counts as 1 s and gives 1/6. At 6 s and beyond the result stays at 1.
    const Case cases[] = {
        {0ms, 0.0},          {999ms, 0.0},         {1000ms, 1.0 / 6.0}, {1999ms, 1.0 / 6.0},
        {2000ms, 2.0 / 6.0}, {5999ms, 5.0 / 6.0},  {6000ms, 1.0},       {60000ms, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(stepProgress(start, 6.0, start + c.elapsed), c.expected) << c.elapsed.count() << " ms";
}

TEST(CalibrationScheduleStepProgress, IsZeroWithoutAStartAndNeverDividesByAStableTimeOfZero)
{
    const auto start = std::chrono::system_clock::time_point{} + 1000000s;
    EXPECT_EQ(stepProgress(std::nullopt, 6.0, start), 0.0);
    // A stable time of zero, below zero or NaN counts as already complete, even with no time
    // elapsed. Without a start the result is 0 instead.
    EXPECT_EQ(stepProgress(start, 0.0, start), 1.0);
    EXPECT_EQ(stepProgress(start, -3.0, start + 10s), 1.0);
    EXPECT_EQ(stepProgress(start, std::nan(""), start), 1.0);
    // A clock set back before the start.
    EXPECT_EQ(stepProgress(start, 6.0, start - 3s), 0.0);
}

} // namespace
} // namespace sonvarex
