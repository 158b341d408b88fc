/*
 * Covers the JSON form of a calibration record and the sensitivity computed from one of its
 * points. A shared valid object serves as the expected output of writing and as the starting point
 * for reading, where single changes to it must be refused. Reading reports failure through its
 * bool result, while asking for a point that does not exist throws. The reference unit decides
 * between decibel and linear arithmetic, and with it which point levels are acceptable.
 */
#include "model/CalibrationRecord.h"

#include <cmath>
#include <gtest/gtest.h>

namespace sonvarex {
namespace {

// Decodes a new object on each call, so a test may erase or overwrite keys without affecting
// another case.
Json calibrationObject()
{
    return decodeJson(R"json({"time":{"Y":2024,"M":3,"D":5,"h":14,"m":5},"origin":{"v":100.0,"l":"mV","r":"g"},)json"
                      R"json("refUnit":"g","list":[{"f":159.2,"m":1.02,"rv":1.0},{"f":320.0,"m":0.98,"rv":1.0}]})json");
}

TEST(CalibrationRecord, WritesTheTimeToTheMinuteAndRealsWithAFraction)
{
    CalibrationRecord record;
    // The 37 seconds and 250 milliseconds are set so that the comparison shows them being dropped;
    // the written time ends at the minute.
    record.time = LocalDateTime{2024, 3, 5, 14, 5, 37, 250, 0};
    record.origin = SensitivityValue{100.0, "mV", "g"};
    record.refUnit = "g";
    record.points = {{159.2, 1.02, 1.0}, {320.0, 0.98, 1.0}};
    EXPECT_EQ(encodeJson(calibrationToJson(record)), encodeJson(calibrationObject()));
    // The literal text also fixes the key order and the fraction in 100.0. The fraction matters
    // because the reader refuses the integer 100 for the origin value.
    EXPECT_EQ(encodeJson(calibrationToJson(record)),
              R"json({"time":{"Y":2024,"M":3,"D":5,"h":14,"m":5},"origin":{"v":100.0,"l":"mV","r":"g"},)json"
              R"json("refUnit":"g","list":[{"f":159.2,"m":1.02,"rv":1.0},{"f":320.0,"m":0.98,"rv":1.0}]})json");
}

TEST(CalibrationRecord, ReadsBackAtTheSameMinuteWithSecondsZero)
{
    CalibrationRecord written;
    written.time = LocalDateTime{2024, 3, 5, 14, 5, 37, 250, 0};
    written.origin = SensitivityValue{100.0, "mV", "g"};
    written.refUnit = "g";
    written.points = {{159.2, 1.02, 1.0}};

    CalibrationRecord read;
    initCalibrationRecord(read);
    ASSERT_TRUE(readCalibrationRecord(read, decodeJson(encodeJson(calibrationToJson(written)))));
    // Seconds and milliseconds are not in the JSON, so 14:05:37.250 comes back as 14:05:00. A
    // written record therefore does not compare equal in time to the one read back.
    EXPECT_EQ(read.time, (LocalDateTime{2024, 3, 5, 14, 5, 0, 0, 0}));
    EXPECT_EQ(read.origin.v, 100.0);
    EXPECT_EQ(read.origin.l, "mV");
    EXPECT_EQ(read.origin.r, "g");
    EXPECT_EQ(read.refUnit, "g");
    ASSERT_EQ(read.points.size(), 1u);
    EXPECT_EQ(read.points[0].f, 159.2);
    EXPECT_EQ(read.points[0].m, 1.02);
    EXPECT_EQ(read.points[0].rv, 1.0);
}

TEST(CalibrationRecord, ReplacesThePointsItHeld)
{
    CalibrationRecord record;
    initCalibrationRecord(record);
    // Three points are held before and the object brings two. A reader that appended would end
    // with five, and one that overwrote by position would keep the third.
    record.points = {{1.0, 1.0, 1.0}, {2.0, 2.0, 2.0}, {3.0, 3.0, 3.0}};
    ASSERT_TRUE(readCalibrationRecord(record, calibrationObject()));
    ASSERT_EQ(record.points.size(), 2u);
    EXPECT_EQ(record.points[1].f, 320.0);
}

TEST(CalibrationRecord, LeavesTheRecordUnchangedWhenAMainKeyIsMissing)
{
    for (const char* key : {"time", "origin", "list"}) {
        Json object = calibrationObject();
        object.erase(key);
        CalibrationRecord record;
        // Recognisable values are put in first, so a reader that assigns fields before it has
        // found the main keys is caught by the checks below.
        record.refUnit = "kept";
        record.points = {{5.0, 6.0, 7.0}};
        EXPECT_FALSE(readCalibrationRecord(record, object)) << key;
        EXPECT_EQ(record.refUnit, "kept") << key;
        ASSERT_EQ(record.points.size(), 1u) << key;
        EXPECT_EQ(record.points[0].f, 5.0) << key;
    }
}

TEST(CalibrationRecord, RejectsMissingOrMistypedValuesInside)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(Json&);
    };
    // Each entry makes one change to an otherwise valid object, so that change alone accounts for
    // the refusal. Number types are strict both ways: a year of 2024.0 and an origin value of 100
    // are both refused.
    const Case cases[] = {
        {"no refUnit", [](Json& o) { o.erase("refUnit"); }},
        {"refUnit null", [](Json& o) { o["refUnit"] = nullptr; }},
        {"time null", [](Json& o) { o["time"] = nullptr; }},
        {"year as a real", [](Json& o) { o["time"]["Y"] = 2024.0; }},
        {"no minute", [](Json& o) { o["time"].erase("m"); }},
        {"month 13", [](Json& o) { o["time"]["M"] = 13; }},
        {"30 February", [](Json& o) { o["time"]["M"] = 2; o["time"]["D"] = 30; }},
        {"hour 24", [](Json& o) { o["time"]["h"] = 24; }},
        {"origin value as an integer", [](Json& o) { o["origin"]["v"] = 100; }},
        {"origin without r", [](Json& o) { o["origin"].erase("r"); }},
        {"list not an array", [](Json& o) { o["list"] = Json::object(); }},
        {"point without rv", [](Json& o) { o["list"][1].erase("rv"); }},
        {"point frequency as an integer", [](Json& o) { o["list"][0]["f"] = 159; }},
        {"point not an object", [](Json& o) { o["list"][0] = 1.0; }},
        // The linear point sensitivity divides by both levels.
        {"linear measured level 0", [](Json& o) { o["list"][0]["m"] = 0.0; }},
        {"linear reference level 0", [](Json& o) { o["list"][0]["rv"] = 0.0; }},
        {"not an object", [](Json& o) { o = Json::array(); }},
    };
    for (const auto& c : cases) {
        Json object = calibrationObject();
        c.change(object);
        CalibrationRecord record;
        initCalibrationRecord(record);
        EXPECT_FALSE(readCalibrationRecord(record, object)) << c.what;
    }
}

TEST(CalibrationRecord, AcceptsDecibelLevelsOfZero)
{
    Json object = calibrationObject();
    // With "dB" the levels are subtracted rather than divided, so the zeros that are refused for
    // the linear unit "g" are valid here.
    object["refUnit"] = "dB";
    object["list"][0]["m"] = 0.0;
    object["list"][0]["rv"] = 0.0;
    CalibrationRecord record;
    initCalibrationRecord(record);
    ASSERT_TRUE(readCalibrationRecord(record, object));
    // Equal levels leave the sensitivity as it was.
    EXPECT_DOUBLE_EQ(pointSensitivity(record, 0), 100.0);
}

TEST(CalibrationRecord, PointSensitivityUsesDecibelsOnlyForExactlyDB)
{
    struct Case {
        const char* refUnit;
        double v, rv, m;
        double expected;
    };
    // Linear units scale v by m / rv: 100 * 1.02 / 1 = 102, and 2 * 1 / 4 = 0.5 for the empty
    // unit. "DB" is not recognised as decibels and gives about 49.47, where "dB" gives about
    // 44.56.
    const Case cases[] = {
        // 1 dB below the reference: the sensitivity falls by a factor 10^(-1/20).
        {"dB", 50.0, 94.0, 93.0, 50.0 * std::pow(10.0, -0.05)},
        {"g", 100.0, 1.0, 1.02, 102.0},
        {"DB", 50.0, 94.0, 93.0, 50.0 * 93.0 / 94.0},
        {"", 2.0, 4.0, 1.0, 0.5},
    };
    for (const auto& c : cases) {
        CalibrationRecord record;
        initCalibrationRecord(record);
        record.refUnit = c.refUnit;
        record.origin.v = c.v;
        // Point 0 has a ratio of 1 and would return v unchanged, so using the wrong index is
        // noticed.
        record.points = {{0.0, 1.0, 1.0}, {159.2, c.m, c.rv}};
        EXPECT_NEAR(pointSensitivity(record, 1), c.expected, 1e-12 * c.expected) << c.refUnit;
    }
}

TEST(CalibrationRecord, PointSensitivityRefusesAPointThatIsNotThere)
{
    CalibrationRecord record;
    initCalibrationRecord(record);
    record.points = {{159.2, 1.0, 1.0}};
    // With one point held, index 1 is the first one past the end.
    EXPECT_THROW(pointSensitivity(record, 1), std::out_of_range);
}

TEST(CalibrationRecordSensitivityValue, UnitPairTextJoinsTheUnitsWithASlash)
{
    EXPECT_EQ(unitPairText(SensitivityValue{100.0, "mV", "g"}), "mV/g");
    // The slash stays even when the first unit is empty.
    EXPECT_EQ(unitPairText(SensitivityValue{8388607.0, "", "g"}), "/g");
}

} // namespace
} // namespace sonvarex
