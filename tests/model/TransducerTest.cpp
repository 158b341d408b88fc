/*
 * Checks how a transducer goes to JSON and back, and the texts that name it. The tests compare
 * encoded text, which fixes the key order and number format as well as the values. Reading is
 * strict about the plain fields, where a missing or mistyped key throws, but lenient about the
 * calibration, where a null, missing or unreadable record leaves the transducer without one. Only
 * the unreadable record is noted in the read log.
 */
#include "model/Transducer.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

// A record that reads completely. The test of a dropped calibration removes "refUnit" from it, so
// that key must stay here.
constexpr const char* calibrationText =
    R"json({"time":{"Y":2023,"M":11,"D":30,"h":9,"m":41},"origin":{"v":100.0,"l":"mV","r":"g"},)json"
    R"json("refUnit":"g","list":[{"f":159.2,"m":1.02,"rv":1.0}]})json";

// A valid object that the reading tests change one key at a time. A failure then comes from that
// change alone.
Json transducerObject()
{
    return decodeJson(R"json({"name":"Probe","manu":"PZ","model":"A10","sn":"55","mark":"","sensitivity":10.2,)json"
                      R"json("input":"mV","measure":"m/s^2","id":3,"calibrate":null})json");
}

TEST(Transducer, WritesEveryFieldInOrderWithANullCalibration)
{
    // The name, mark and input stay unset, so the expected text also fixes their defaults: two
    // empty texts and "mV".
    Transducer t;
    t.manu = "PZ";
    t.model = "A10";
    t.sn = "55";
    t.sensitivity = 100.0;
    t.measure = "g";
    t.id = 3;
    EXPECT_EQ(encodeJson(transducerToJson(t)),
              R"json({"name":"","manu":"PZ","model":"A10","sn":"55","mark":"","sensitivity":100.0,)json"
              R"json("input":"mV","measure":"g","id":3,"calibrate":null})json");
}

TEST(Transducer, ReadsBackWhatItWrote)
{
    Transducer written;
    written.name = "Probe";
    written.manu = "PZ";
    written.model = "A10";
    written.sn = "55";
    written.mark = "A";
    written.sensitivity = 10.2;
    written.input = "V";
    written.measure = "m/s^2";
    written.id = 12;
    written.calibrate = std::make_shared<CalibrationRecord>();
    ASSERT_TRUE(readCalibrationRecord(*written.calibrate, decodeJson(calibrationText)));

    Transducer read;
    ReadLog log;
    readTransducer(read, decodeJson(encodeJson(transducerToJson(written))), &log);
    // Comparing the encoded forms covers every written field at once, the nested calibration
    // included.
    EXPECT_EQ(encodeJson(transducerToJson(read)), encodeJson(transducerToJson(written)));
    EXPECT_FALSE(log.lossy());
    ASSERT_TRUE(read.calibrate);
    // These are shared pointers: reading must build a record of its own, with equal content at
    // another address.
    EXPECT_NE(read.calibrate, written.calibrate);
}

TEST(Transducer, FailsOnAMissingNullOrMistypedKey)
{
    struct Case {
        const char* what;
        void (*change)(Json&);
    };
    // A missing "calibrate" is not among the rows because it reads as none. The integer 5 fails
    // for the sensitivity and the real 3.0 fails for the id, so the kind of number literal
    // matters, not just its value.
    const Case cases[] = {
        {"no name", [](Json& o) { o.erase("name"); }},
        {"no manu", [](Json& o) { o.erase("manu"); }},
        {"no model", [](Json& o) { o.erase("model"); }},
        {"no sn", [](Json& o) { o.erase("sn"); }},
        {"no mark", [](Json& o) { o.erase("mark"); }},
        {"no sensitivity", [](Json& o) { o.erase("sensitivity"); }},
        {"no input", [](Json& o) { o.erase("input"); }},
        {"no measure", [](Json& o) { o.erase("measure"); }},
        {"no id", [](Json& o) { o.erase("id"); }},
        {"name null", [](Json& o) { o["name"] = nullptr; }},
        {"sensitivity as an integer literal", [](Json& o) { o["sensitivity"] = 5; }},
        {"sensitivity as a text", [](Json& o) { o["sensitivity"] = "5.0"; }},
        {"id as a real", [](Json& o) { o["id"] = 3.0; }},
        {"calibrate a text", [](Json& o) { o["calibrate"] = "none"; }},
        {"calibrate an array", [](Json& o) { o["calibrate"] = Json::array(); }},
        {"not an object", [](Json& o) { o = Json::array({1, 2}); }},
    };
    for (const auto& c : cases) {
        Json object = transducerObject();
        c.change(object);
        Transducer t;
        EXPECT_THROW(readTransducer(t, object), JsonReadError) << c.what;
    }
}

TEST(Transducer, ReadsASensitivityWrittenAsAReal)
{
    Json object = transducerObject();
    object["sensitivity"] = 5.0;
    Transducer t;
    // The trip through text shows that a whole number keeps its real form: if 5.0 were written as
    // 5, the reader would throw.
    readTransducer(t, decodeJson(encodeJson(object)));
    EXPECT_EQ(t.sensitivity, 5.0);
}

TEST(Transducer, ReadsNullAndMissingCalibrationAsNoneEvenOverAnEarlierOne)
{
    for (bool present : {true, false}) {
        Json object = transducerObject();
        if (!present)
            object.erase("calibrate");
        Transducer t;
        // An earlier record is put in place first, to show that reading clears it instead of
        // leaving it when the key is null or absent.
        t.calibrate = std::make_shared<CalibrationRecord>();
        ReadLog log;
        readTransducer(t, object, &log);
        EXPECT_FALSE(t.calibrate) << present;
        EXPECT_FALSE(log.lossy()) << present;
        EXPECT_EQ(t.id, 3) << present;
    }
}

TEST(Transducer, DropsACalibrationWithoutRefUnitAndNotesIt)
{
    Json object = transducerObject();
    object["calibrate"] = decodeJson(calibrationText);
    object["calibrate"].erase("refUnit");
    Transducer t;
    ReadLog log;
    readTransducer(t, object, &log);
    EXPECT_FALSE(t.calibrate);
    // The cause names the transducer by the id just read, 3, in English and in Chinese.
    EXPECT_EQ(log.causes, (std::vector<ReadCause>{{"the calibration of transducer 3 does not read",
                                                   "换能器 3 的校准无法读取"}}));
    // The rest of the object must still be read although its calibration was dropped.
    EXPECT_EQ(t.name, "Probe");
    EXPECT_EQ(t.sensitivity, 10.2);
    EXPECT_EQ(t.measure, "m/s^2");
}

TEST(Transducer, NamesAndSensitivityTexts)
{
    Transducer t;
    t.model = "A10";
    t.sn = "55";
    t.sensitivity = 100.0;
    t.measure = "g";
    // The default name joins model, serial number and mark with hyphens. An empty mark adds no
    // hyphen, so "A10-55" becomes "A10-55-A" only once the mark is set.
    EXPECT_EQ(defaultTransducerName(t), "A10-55");
    EXPECT_EQ(transducerLabel(t), "A10-55 (100.0 mV/g)");
    t.mark = "A";
    EXPECT_EQ(defaultTransducerName(t), "A10-55-A");
    // A name of its own replaces the default name in the label, and the sensitivity text stays.
    t.name = "Probe";
    EXPECT_EQ(transducerLabel(t), "Probe (100.0 mV/g)");

    struct Case {
        double sensitivity;
        const char* input;
        const char* measure;
        const char* text;
    };
    // A measure that contains a slash is put in parentheses, so that "mV/(m/s^2)" has one reading.
    // Whole values keep one decimal, and small ones use the exponent form.
    const Case cases[] = {
        {100.0, "mV", "g", "100.0 mV/g"},
        {10.2, "mV", "m/s^2", "10.2 mV/(m/s^2)"},
        {1.0, "mV", "mV", "1.0 mV/mV"},
        {1e-7, "V", "Pa", "1e-7 V/Pa"},
    };
    for (const auto& c : cases) {
        Transducer s;
        s.sensitivity = c.sensitivity;
        s.input = c.input;
        s.measure = c.measure;
        EXPECT_EQ(transducerSensitivityText(s), c.text);
    }
}

} // namespace
} // namespace sonvarex
