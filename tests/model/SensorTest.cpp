/*
 * Checks how a sensor with its inputs, digital sensitivities and transducer links is written to
 * JSON and read back, copied, named and reduced to one effective sensitivity per input. The
 * fixtures build on each other: a transducer and a bare channel are joined into a two-input
 * conditioner, and a constant holds the exact text that conditioner must produce. Reading tests
 * decode that text, change one part and read it again, so the builder and the text have to be
 * changed together. Tests share only these builders and constant texts, so they can run in any
 * order.
 */
#include "model/Sensor.h"

#include <gtest/gtest.h>
#include <limits>


namespace sonvarex {
namespace {

// A calibration record that reads without error. The round trip attaches it to an input, and a
// later test breaks it by turning the "v" of "origin" into a text.
constexpr const char* calibrationText =
    R"json({"time":{"Y":2023,"M":11,"D":30,"h":9,"m":41},"origin":{"v":8388607.0,"l":"","r":"V"},)json"
    R"json("refUnit":"V","list":[{"f":159.2,"m":1.02,"rv":1.0}]})json";

// Returns a new object on each call, so a test may change its transducer without touching
// another's. Fields not set here, such as name and mark, appear as empty texts in conditionerText.
TransducerPtr accelerometer()
{
    auto t = std::make_shared<Transducer>();
    t->manu = "PZ";
    t->model = "A10";
    t->sn = "55";
    t->sensitivity = 100.0;
    t->input = "mV";
    t->measure = "g";
    t->id = 7;
    return t;
}

// Builds a channel with no transducer link and no calibration; tests add those themselves. The
// effective value divides count by value, so 8388607 and 2.0 V give 4194303.5 counts per volt.
InputChannel input(std::int64_t count, double value, std::string unit, bool enabled = true)
{
    InputChannel channel;
    channel.sensitivity.vudorarov = DigitalSensitivity{count, value, std::move(unit), nullptr};
    channel.enabled = enabled;
    return channel;
}

// A conditioner: input 0 linked to a transducer, input 1 with a bare link and disabled.
Sensor conditioner(const TransducerPtr& transducer)
{
    Sensor s;
    s.devId = "dev-1";
    s.manufacture = "ACME";
    s.product = "X1";
    s.sn = "007";
    s.deviceType = DeviceType::Conditioner;
    s.databaseId = 4;
    s.freqs = {48000, 44100};
    s.inputs.push_back(input(8388607, 1.0, "V"));
    // The link has to exist before the next line can reach through it to set the transducer.
    s.inputs[0].sensitivity.transducer = TransducerLink{};
    s.inputs[0].sensitivity.transducer->transducer = transducer;
    s.inputs.push_back(input(8388607, 2.5, "V", false));
    // A link without a transducer keeps its initial values, which the expected text shows as sens
    // 1.0 and "V" on both sides.
    s.inputs[1].sensitivity.transducer = TransducerLink{};
    return s;
}

// The exact output for conditioner(accelerometer()). A linked input writes the transducer's own
// fields in the inner object, while a bare link writes sens, left and right there. Whole reals
// keep their ".0", because the reader refuses an integer where it expects a real.
constexpr const char* conditionerText =
    R"json({"devId":"dev-1","name":"","manufacture":"ACME","product":"X1","sn":"007","deviceType":3,)json"
    R"json("databaseId":4,"freqs":[48000,44100],"inputs":[)json"
    R"json({"sensitivity":{"vudorarov":{"count":8388607,"value":1.0,"unit":"V","calibrate":null},)json"
    R"json("transducer":{"transducer":{"name":"","manu":"PZ","model":"A10","sn":"55","mark":"",)json"
    R"json("sensitivity":100.0,"input":"mV","measure":"g","id":7,"calibrate":null}}},"enabled":true},)json"
    R"json({"sensitivity":{"vudorarov":{"count":8388607,"value":2.5,"unit":"V","calibrate":null},)json"
    R"json("transducer":{"transducer":{"sens":1.0,"left":"V","right":"V"}}},"enabled":false}]})json";

// Comparing whole texts makes key order and number format part of what is checked, not just the
// values.
TEST(SensorJson, WritesTheSensorAsTextWithTheLinkNestedTwice)
{
    EXPECT_EQ(sensorToJson(conditioner(accelerometer())), conditionerText);
}

// A missing link drops its key altogether, unlike a missing calibration, which is written as null.
TEST(SensorJson, LeavesOutTheLinkOfAnInputWithoutOne)
{
    EXPECT_EQ(encodeJson(inputSensitivityToJson(input(8388607, 1.0, "").sensitivity)),
              R"json({"vudorarov":{"count":8388607,"value":1.0,"unit":"","calibrate":null}})json");
}

TEST(SensorJson, ReadsBackWhatItWrote)
{
    Sensor written = conditioner(accelerometer());
    written.name = "Bench";
    // Input 1 has no calibration in the fixture, so one is added here to take the round trip
    // through a filled record too.
    written.inputs[1].sensitivity.vudorarov.calibrate = std::make_shared<CalibrationRecord>();
    // Stops the test if the record itself does not read; otherwise the round trip would run on a
    // record that was never filled.
    ASSERT_TRUE(readCalibrationRecord(*written.inputs[1].sensitivity.vudorarov.calibrate, decodeJson(calibrationText)));

    Sensor read;
    ReadLog log;
    readSensor(read, sensorToJson(written), &log);
    // Writing both sensors again compares every field that reaches the JSON without listing them
    // one by one.
    EXPECT_EQ(sensorToJson(read), sensorToJson(written));
    // The log must show that nothing was dropped on the way, as happens to a calibration that does
    // not read.
    EXPECT_FALSE(log.lossy());
    ASSERT_EQ(read.inputs.size(), 2u);
    ASSERT_TRUE(read.inputs[0].sensitivity.transducer);
    ASSERT_TRUE(read.inputs[0].sensitivity.transducer->transducer);
    EXPECT_EQ(read.inputs[0].sensitivity.transducer->transducer->id, 7);
    EXPECT_TRUE(read.inputs[1].sensitivity.vudorarov.calibrate);
}

// Starts from a filled conditioner to show that reading replaces old content: its two rates and
// two inputs must not survive next to the new ones.
TEST(SensorJson, StartsFromTheNewValues)
{
    Sensor s = conditioner(accelerometer());
    readSensor(s, R"json({"devId":"","name":"","manufacture":"","product":"","sn":"","deviceType":1,)json"
                  R"json("databaseId":0,"freqs":[],"inputs":[{}]})json");
    EXPECT_TRUE(s.freqs.empty());
    ASSERT_EQ(s.inputs.size(), 1u);
    // An input object without "sensitivity" reads as a new input.
    const InputChannel& in = s.inputs[0];
    // The expected values are those of a new channel: enabled, 1 count for a value of 1.0, no
    // unit, no calibration and no link. None of the conditioner's former input 0 may show through.
    EXPECT_TRUE(in.enabled);
    EXPECT_EQ(in.sensitivity.vudorarov.count, 1);
    EXPECT_EQ(in.sensitivity.vudorarov.value, 1.0);
    EXPECT_EQ(in.sensitivity.vudorarov.unit, "");
    EXPECT_FALSE(in.sensitivity.vudorarov.calibrate);
    EXPECT_FALSE(in.sensitivity.transducer);
}

// The keys of the sensor object itself are all required, while an input may leave out
// "sensitivity" and "enabled". Types are strict both ways: 4.0 is refused for an integer and 1 for
// a real.
TEST(SensorJson, FailsOnAMissingKeyAWrongTypeOrAnUnusableValue)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one
        // receives the root object and may even replace it, as the last case does.
        void (*change)(Json&);
    };
    const Case cases[] = {
        {"no devId", [](Json& o) { o.erase("devId"); }},
        {"no name", [](Json& o) { o.erase("name"); }},
        {"no manufacture", [](Json& o) { o.erase("manufacture"); }},
        {"no product", [](Json& o) { o.erase("product"); }},
        {"no sn", [](Json& o) { o.erase("sn"); }},
        {"no deviceType", [](Json& o) { o.erase("deviceType"); }},
        {"no databaseId", [](Json& o) { o.erase("databaseId"); }},
        {"no freqs", [](Json& o) { o.erase("freqs"); }},
        {"no inputs", [](Json& o) { o.erase("inputs"); }},
        {"sn null", [](Json& o) { o["sn"] = nullptr; }},
        {"deviceType 4", [](Json& o) { o["deviceType"] = 4; }},
        {"deviceType -1", [](Json& o) { o["deviceType"] = -1; }},
        {"databaseId as a real", [](Json& o) { o["databaseId"] = 4.0; }},
        {"a rate as a real", [](Json& o) { o["freqs"][0] = 48000.0; }},
        {"inputs an object", [](Json& o) { o["inputs"] = Json::object(); }},
        {"an input not an object", [](Json& o) { o["inputs"][0] = 1; }},
        {"sensitivity null", [](Json& o) { o["inputs"][0]["sensitivity"] = nullptr; }},
        {"enabled as 1", [](Json& o) { o["inputs"][0]["enabled"] = 1; }},
        {"vudorarov null", [](Json& o) { o["inputs"][0]["sensitivity"]["vudorarov"] = nullptr; }},
        {"count as a real", [](Json& o) { o["inputs"][0]["sensitivity"]["vudorarov"]["count"] = 8388607.0; }},
        {"value as an integer", [](Json& o) { o["inputs"][0]["sensitivity"]["vudorarov"]["value"] = 1; }},
        {"unit as a number", [](Json& o) { o["inputs"][0]["sensitivity"]["vudorarov"]["unit"] = 1; }},
        {"negative count", [](Json& o) { o["inputs"][0]["sensitivity"]["vudorarov"]["count"] = -1; }},
        {"value 0", [](Json& o) { o["inputs"][0]["sensitivity"]["vudorarov"]["value"] = 0.0; }},
        {"calibrate a number", [](Json& o) { o["inputs"][0]["sensitivity"]["vudorarov"]["calibrate"] = 1; }},
        {"link null", [](Json& o) { o["inputs"][1]["sensitivity"]["transducer"] = nullptr; }},
        {"bare link without sens", [](Json& o) { o["inputs"][1]["sensitivity"]["transducer"]["transducer"].erase("sens"); }},
        {"bare link sens as an integer", [](Json& o) { o["inputs"][1]["sensitivity"]["transducer"]["transducer"]["sens"] = 1; }},
        {"inner link a text", [](Json& o) { o["inputs"][1]["sensitivity"]["transducer"]["transducer"] = "T"; }},
        {"linked transducer without id", [](Json& o) { o["inputs"][0]["sensitivity"]["transducer"]["transducer"].erase("id"); }},
        {"not an object", [](Json& o) { o = Json::array(); }},
    };
    for (const auto& c : cases) {
        // Decoded afresh for each case, so that exactly one change is present and a refusal can be
        // traced to it.
        Json object = decodeJson(conditionerText);
        c.change(object);
        Sensor s;
        EXPECT_THROW(readSensor(s, encodeJson(object)), JsonReadError) << c.what;
    }
    Sensor s;
    // Text that is not complete JSON raises a different exception from well-formed JSON with
    // unusable content.
    EXPECT_THROW(readSensor(s, "{\"devId\":"), JsonFormatError);
}

// The same nested "transducer" key carries either a bare link or a whole transducer, and the
// reader has to tell them apart by the inner content.
TEST(SensorJson, ReadsBareAndLinkedTransducerLinks)
{
    InputSensitivity bare;
    readInputSensitivity(bare, decodeJson(R"json({"transducer":{"transducer":{"sens":0.5,"left":"mV","right":"g"}}})json"));
    ASSERT_TRUE(bare.transducer);
    EXPECT_FALSE(bare.transducer->transducer);
    EXPECT_EQ(bare.transducer->sens, 0.5);
    EXPECT_EQ(bare.transducer->left, "mV");
    EXPECT_EQ(bare.transducer->right, "g");

    InputSensitivity linked;
    Json object;
    // Indexing creates the two nested objects on the way, giving the same shape that the writer
    // produces.
    object["transducer"]["transducer"] = transducerToJson(*accelerometer());
    readInputSensitivity(linked, object);
    ASSERT_TRUE(linked.transducer);
    ASSERT_TRUE(linked.transducer->transducer);
    EXPECT_EQ(linked.transducer->transducer->sensitivity, 100.0);
    EXPECT_EQ(linked.transducer->transducer->measure, "g");
    // With a transducer linked, the link's own three values stay as in a new link; the figures
    // that count are the transducer's.
    EXPECT_EQ(linked.transducer->sens, 1.0);
    EXPECT_EQ(linked.transducer->left, "V");
    EXPECT_EQ(linked.transducer->right, "V");

    // A link object whose inner value is null gives the input a bare link and nothing more.
    InputSensitivity empty;
    readInputSensitivity(empty, decodeJson(R"json({"transducer":{"transducer":null}})json"));
    ASSERT_TRUE(empty.transducer);
    EXPECT_FALSE(empty.transducer->transducer);
    EXPECT_EQ(empty.transducer->sens, 1.0);
    EXPECT_EQ(empty.transducer->left, "V");
}

// Reading merges into the object passed in, and the range check applies to the merged result
// rather than to the text alone.
TEST(SensorJson, ReadsADigitalSensitivityKeyByKey)
{
    // Keys that are absent keep the values held before.
    DigitalSensitivity d{8388607, 2.0, "V", nullptr};
    readDigitalSensitivity(d, decodeJson(R"json({"value":0.5})json"));
    EXPECT_EQ(d.count, 8388607);
    EXPECT_EQ(d.value, 0.5);
    EXPECT_EQ(d.unit, "V");

    // Count 0 with no value leaves a value of 0, which a later count / value cannot use.
    DigitalSensitivity zero{0, 0.0, "", nullptr};
    // The count of 5 is usable, so the refusal comes from the value of 0 that was held before and
    // not replaced.
    EXPECT_THROW(readDigitalSensitivity(zero, decodeJson(R"json({"count":5,"unit":"g"})json")), JsonReadError);
}

TEST(SensorJson, RefusesADigitalSensitivityOfLessThanOneCount)
{
    // Samples are divided by the count: below 1 they come out infinite or with the wrong sign.
    struct Case {
        const char* text;
        std::int64_t start; // the count held before the read (a record's entries start at 0)
        bool refused;
    };
    // The held count matters as much as the text. Without a "count" key, a held 0 is refused and a
    // held 1000 is kept; a "count" of 1 replaces a held 0 and is accepted. The third case is the
    // lowest 64-bit integer, which must still decode before it can be refused.
    const Case cases[] = {
        {R"json({"count":0,"value":1.0})json", 1, true},
        {R"json({"count":-1,"value":1.0})json", 1, true},
        {R"json({"count":-9223372036854775808,"value":1.0})json", 1, true},
        {R"json({"value":1.5,"unit":"g"})json", 0, true},
        {R"json({"count":1,"value":1.0})json", 0, false},
        {R"json({"value":1.5,"unit":"g"})json", 1000, false},
    };
    for (const auto& c : cases) {
        DigitalSensitivity d{c.start, 1.0, "", nullptr};
        if (c.refused) {
            EXPECT_THROW(readDigitalSensitivity(d, decodeJson(c.text)), JsonReadError) << c.text;
        } else {
            EXPECT_NO_THROW(readDigitalSensitivity(d, decodeJson(c.text))) << c.text;
            EXPECT_GE(d.count, 1) << c.text;
        }
    }

    // Read as part of a sensor, the whole sensor is refused.
    Json object = decodeJson(conditionerText);
    // Only the second input is spoiled, and that is enough to fail the whole read.
    object["inputs"][1]["sensitivity"]["vudorarov"]["count"] = 0;
    Sensor s;
    EXPECT_THROW(readSensor(s, encodeJson(object)), JsonReadError);
}

// A calibration object that does not read costs only the calibration, unlike a bad count or value,
// which refuses the sensor. The loss is reported through the log rather than by an exception.
TEST(SensorJson, KeepsTheInputWhenItsCalibrationDoesNotRead)
{
    Json object = decodeJson(conditionerText);
    Json broken = decodeJson(calibrationText);
    // A text where the record needs a real makes the record unreadable while the JSON around it
    // stays well formed.
    broken["origin"]["v"] = "8388607";
    object["inputs"][1]["sensitivity"]["vudorarov"]["calibrate"] = broken;
    // Input 0 gets a good record, so the single log entry must come from input 1 and the good
    // record must survive.
    object["inputs"][0]["sensitivity"]["vudorarov"]["calibrate"] = decodeJson(calibrationText);
    Sensor s;
    ReadLog log;
    readSensor(s, encodeJson(object), &log);
    ASSERT_EQ(s.inputs.size(), 2u);
    EXPECT_TRUE(s.inputs[0].sensitivity.vudorarov.calibrate);
    EXPECT_FALSE(s.inputs[1].sensitivity.vudorarov.calibrate);
    EXPECT_EQ(s.inputs[1].sensitivity.vudorarov.value, 2.5);
    EXPECT_EQ(log.skipped.size(), 1u);
}

// The default name is product and serial number joined by a hyphen. Setting exactly that text
// stores an empty name, so the sensor goes on showing the default.
TEST(SensorNames, ShowsTheDefaultNameUntilTheUserGivesAnother)
{
    Sensor s;
    s.product = "X1";
    s.sn = "007";
    EXPECT_EQ(displayName(s), "X1-007");
    setDisplayName(s, "Bench");
    EXPECT_EQ(s.name, "Bench");
    EXPECT_EQ(displayName(s), "Bench");
    setDisplayName(s, "X1-007");
    EXPECT_EQ(s.name, "");
    // The comparison with the default is exact: one trailing space makes it a name of its own, and
    // it is stored untrimmed.
    setDisplayName(s, "X1-007 ");
    EXPECT_EQ(s.name, "X1-007 ");
}

// Both spaces and tabs around a part are removed before the parts are joined with hyphens.
TEST(SensorNames, SensorKeyTrimsEachPart)
{
    Sensor s;
    s.manufacture = " ACME ";
    s.product = "X1\t";
    s.sn = "007";
    EXPECT_EQ(sensorKey(s), "ACME-X1-007");
}

TEST(SensorTexts, SensitivityAndLinkTexts)
{
    EXPECT_EQ(sensitivityText(DigitalSensitivity{8388607, 1.0, "V", nullptr}), "8388607/1 V");
    // The space before the unit stays even when the unit is empty.
    EXPECT_EQ(sensitivityText(DigitalSensitivity{8388607, 1.0, "", nullptr}), "8388607/1 ");
    EXPECT_EQ(sensitivityText(DigitalSensitivity{1000, 2.5, "g", nullptr}), "1000/2.5 g");

    TransducerLink bare{0.5, "mV", "g", nullptr};
    EXPECT_EQ(transducerLinkText(bare), "0.5 mV/g");
    // The bare 0.5 differs from the transducer's 100, so the text shows which of the two was used;
    // the units are the same in both.
    TransducerLink linked{0.5, "mV", "g", accelerometer()};
    EXPECT_EQ(transducerLinkText(linked), "100 mV/g");
}

// A copied link starts with new values and takes over only the transducer pointer. Code that needs
// the bare sens, left and right must carry them over itself.
TEST(SensorCopies, CopyOfALinkKeepsTheTransducerButNotTheBareValues)
{
    const TransducerLink bareCopy = copyTransducerLink(TransducerLink{0.5, "mV", "g", nullptr});
    EXPECT_EQ(bareCopy.sens, 1.0);
    EXPECT_EQ(bareCopy.left, "V");
    EXPECT_EQ(bareCopy.right, "V");
    EXPECT_FALSE(bareCopy.transducer);

    const TransducerPtr t = accelerometer();
    // Comparing pointers shows that the copy refers to the same transducer object, not to a
    // duplicate.
    EXPECT_EQ(copyTransducerLink(TransducerLink{0.5, "mV", "g", t}).transducer, t);
}

// Both sides point to one record after the copy. Giving the copy another record leaves the
// original's pointer alone, but a change inside the shared record would show in both.
TEST(SensorCopies, CopyOfADigitalSensitivitySharesItsCalibration)
{
    DigitalSensitivity original{8388607, 1.0, "V", std::make_shared<CalibrationRecord>()};
    DigitalSensitivity copy = copyDigitalSensitivity(original);
    EXPECT_EQ(copy.calibrate, original.calibrate);
    const CalibrationRecordPtr before = original.calibrate;
    copy.calibrate = std::make_shared<CalibrationRecord>();
    EXPECT_EQ(original.calibrate, before);
}

TEST(SensorCopies, CopySensorReplacesEverythingWithIndependentInputs)
{
    const TransducerPtr t = accelerometer();
    Sensor source = conditioner(t);
    source.name = "Bench";
    source.device = std::make_shared<DeviceInfo>();
    // Set away from the initial 1.0 so that the check on the target can show that bare link values
    // are not copied.
    source.inputs[1].sensitivity.transducer->sens = 0.5;

    Sensor target;
    // The target starts with its own rate and input, so a copy that appended instead of replacing
    // would be noticed.
    target.freqs = {8000};
    target.inputs.push_back(input(1, 1.0, "g"));
    copySensor(target, source);
    EXPECT_EQ(target.name, "Bench");
    EXPECT_EQ(target.databaseId, 4);
    EXPECT_EQ(target.device, source.device);
    EXPECT_EQ(target.freqs, source.freqs);
    ASSERT_EQ(target.inputs.size(), 2u);
    EXPECT_FALSE(target.inputs[1].enabled);
    EXPECT_EQ(target.inputs[0].sensitivity.transducer->transducer, t);
    EXPECT_EQ(target.inputs[1].sensitivity.transducer->sens, 1.0);

    // Changing the target's count must not reach the source, which proves that the inputs are
    // separate objects and only the transducers are shared.
    target.inputs[0].sensitivity.vudorarov.count = 5;
    EXPECT_EQ(source.inputs[0].sensitivity.vudorarov.count, 8388607);

    // A sensor copied onto itself stays whole.
    copySensor(source, source);
    EXPECT_EQ(source.inputs.size(), 2u);
    EXPECT_EQ(source.freqs.size(), 2u);
}

// The device is not part of the JSON, so equal texts cannot show whether it was kept; the pointer
// is compared separately.
TEST(SensorCopies, ResetKeepsTheDevice)
{
    Sensor s = conditioner(accelerometer());
    s.device = std::make_shared<DeviceInfo>();
    const auto device = s.device;
    resetSensor(s);
    EXPECT_EQ(sensorToJson(s), sensorToJson(Sensor{}));
    EXPECT_EQ(s.device, device);
}

TEST(SensorEffectiveSensitivity, WithoutATransducerIsTheInputsOwn)
{
    // A bare link must make no difference: its 0.5 mV/g does not enter the result, and the input's
    // own count, value, unit and calibration come back unchanged.
    for (bool bareLink : {false, true}) {
        InputSensitivity in = input(8388607, 2.0, "V").sensitivity;
        in.vudorarov.calibrate = std::make_shared<CalibrationRecord>();
        if (bareLink)
            in.transducer = TransducerLink{0.5, "mV", "g", nullptr};
        const DigitalSensitivity d = effectiveSensitivity(in);
        EXPECT_EQ(d.count, 8388607);
        EXPECT_EQ(d.value, 2.0);
        EXPECT_EQ(d.unit, "V");
        EXPECT_EQ(d.calibrate, in.vudorarov.calibrate);
        EXPECT_DOUBLE_EQ(effectiveSensitivityValue(in), 8388607.0 / 2.0);
        EXPECT_EQ(effectiveSensitivityUnit(in), "V");
        EXPECT_EQ(effectiveSensitivityText(in), "8388607/2 V");
    }
}

// The result is count times k, where k is the transducer's sensitivity divided by the device value
// converted to the transducer's input unit. For volts to millivolts, 1 V becomes 1000 mV, k is 100
// / 1000 = 0.1 and 8388607 counts become 838860.7 per g.
TEST(SensorEffectiveSensitivity, ScalesByTheLinkedTransducer)
{
    struct Case {
        const char* what;
        std::int64_t count;
        double value;
        const char* unit;
        double sensitivity;
        const char* input;
        const char* measure;
        double effectiveValue; // counts per measured unit
        // The fraction is cut off, not rounded: 838860.7 gives 838860, and 8388607 * 0.25 =
        // 2097151.75 gives 2097151.
        std::int64_t effectiveCount;
    };
    const Case cases[] = {
        // 1 V = 1000 mV, so 100 mV/g is 0.1 of full scale per g.
        {"volts to millivolts", 8388607, 1.0, "V", 100.0, "mV", "g", 838860.7, 838860},
        {"same unit", 8388607, 2.0, "V", 0.5, "V", "m/s^2", 8388607.0 * 0.25, 2097151},
        // No unit: no conversion, k = 50 / 1.
        {"microphone", 8388607, 1.0, "", 50.0, "mV", "Pa", 8388607.0 * 50.0, 419430350},
        // The decibel unit is not linear: k = 10 / 2 without conversion.
        {"decibel device unit", 1000, 2.0, "dB", 10.0, "V", "Pa", 5000.0, 5000},
    };
    for (const auto& c : cases) {
        auto t = std::make_shared<Transducer>();
        t->sensitivity = c.sensitivity;
        t->input = c.input;
        t->measure = c.measure;
        InputSensitivity in = input(c.count, c.value, c.unit).sensitivity;
        // Attached only so that the check below can show it is dropped: the scaled sensitivity no
        // longer carries the device's calibration.
        in.vudorarov.calibrate = std::make_shared<CalibrationRecord>();
        in.transducer = TransducerLink{};
        in.transducer->transducer = t;

        // The tolerance grows with the expected value, because the results range from 5000 to over
        // 419 million.
        EXPECT_NEAR(effectiveSensitivityValue(in), c.effectiveValue, 1e-9 * c.effectiveValue) << c.what;
        EXPECT_EQ(effectiveSensitivityUnit(in), c.measure) << c.what;
        const DigitalSensitivity d = effectiveSensitivity(in);
        EXPECT_EQ(d.count, c.effectiveCount) << c.what;
        EXPECT_EQ(d.value, 1.0) << c.what;
        EXPECT_EQ(d.unit, c.measure) << c.what;
        EXPECT_FALSE(d.calibrate) << c.what;

        // The link made for a record holds the unrounded counts per measured unit as a bare value.
        // Its left side is empty and it keeps no pointer to the transducer.
        const TransducerLink record = recordTransducerLink(in);
        EXPECT_FALSE(record.transducer) << c.what;
        EXPECT_EQ(record.left, "") << c.what;
        EXPECT_EQ(record.right, c.measure) << c.what;
        EXPECT_NEAR(record.sens, c.effectiveValue, 1e-9 * c.effectiveValue) << c.what;
    }
}

TEST(SensorEffectiveSensitivity, TextOfTheExampleConditionerInput)
{
    const Sensor s = conditioner(accelerometer());
    // Follows the fixture through the whole calculation: 1 V over 100 mV/g gives 838860.7 counts
    // per g, shown as the whole count over a value of 1.
    EXPECT_EQ(effectiveSensitivityText(s.inputs[0].sensitivity), "838860/1 g");
}

TEST(SensorEffectiveSensitivity, PassesUnitConversionErrorsOn)
{
    struct Case {
        const char* deviceUnit;
        const char* transducerInput;
        const char* message;
    };
    // The first unit is unknown, while the second is known but belongs to another category than
    // volts. Messages are compared character for character, so rewording one breaks this test.
    const Case cases[] = {
        {"V", "xV", "Unit dose not exist: xV"},
        {"V", "g", "Units are not same category: V and g"},
    };
    for (const auto& c : cases) {
        auto t = accelerometer();
        t->input = c.transducerInput;
        InputSensitivity in = input(8388607, 1.0, c.deviceUnit).sensitivity;
        in.transducer = TransducerLink{};
        in.transducer->transducer = t;
        // All three ways of using the conversion must let its error through; none may return a
        // number when the units do not fit.
        for (int operation = 0; operation < 3; ++operation) {
            try {
                if (operation == 0)
                    effectiveSensitivity(in);
                else if (operation == 1)
                    effectiveSensitivityValue(in);
                else
                    recordTransducerLink(in);
                // Reached only when the call did not throw. It records the failure and lets the
                // remaining operations run.
                ADD_FAILURE() << c.message << " not raised by operation " << operation;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

// A device value of 0 makes the division infinite, with or without a transducer, and this must end
// in an exception rather than in an infinite sensitivity.
TEST(SensorEffectiveSensitivity, RefusesAQuotientThatIsNotFinite)
{
    InputSensitivity own = input(8388607, 0.0, "V").sensitivity;
    EXPECT_THROW(effectiveSensitivityValue(own), std::runtime_error);
    EXPECT_THROW(recordTransducerLink(own), std::runtime_error);

    InputSensitivity linked = input(8388607, 0.0, "").sensitivity;
    linked.transducer = TransducerLink{};
    linked.transducer->transducer = accelerometer();
    EXPECT_THROW(effectiveSensitivity(linked), std::runtime_error);
    EXPECT_THROW(effectiveSensitivityValue(linked), std::runtime_error);

    // Finite, but too many counts to hold.
    InputSensitivity huge = input(std::numeric_limits<std::int64_t>::max(), 1e-3, "").sensitivity;
    // With no device unit, k is 100 / 0.001 = 100000, so the largest 64-bit count grows to about
    // 9.2e23, far beyond what the integer count can hold.
    huge.transducer = TransducerLink{};
    huge.transducer->transducer = accelerometer();
    EXPECT_THROW(effectiveSensitivity(huge), std::runtime_error);
}

TEST(SensorInputSelections, EnabledInputsAndChains)
{
    Sensor s;
    s.inputs = {input(1, 1.0, ""), input(1, 1.0, "", false), input(1, 1.0, "")};
    EXPECT_EQ(enabledInputCount(s), 2);
    EXPECT_EQ(enabledChannelIndexes(s), (std::vector<int>{0, 2}));
    // Chains are matched to inputs by position, so the disabled second input takes 'b' out of the
    // result.
    EXPECT_EQ(enabledChains(s, std::vector<char>{'a', 'b', 'c'}), (std::vector<char>{'a', 'c'}));
    // A list with fewer or more entries than there are inputs gives an empty result, not a partial
    // match.
    EXPECT_TRUE(enabledChains(s, std::vector<char>{'a', 'b'}).empty());
    EXPECT_TRUE(enabledChains(s, std::vector<char>{'a', 'b', 'c', 'd'}).empty());
}

TEST(SensorInputSelections, ConditionerTransducersPerInput)
{
    const TransducerPtr t = accelerometer();
    Sensor s = conditioner(t);
    // The bare link yields a null entry, so positions in the result still match the input numbers.
    EXPECT_EQ(conditionerTransducers(s), (std::vector<TransducerPtr>{t, nullptr}));

    // The links are still in place here; the device type alone makes the result empty.
    for (DeviceType type : {DeviceType::Mic, DeviceType::Sensor, DeviceType::None}) {
        s.deviceType = type;
        EXPECT_TRUE(conditionerTransducers(s).empty());
    }

    s.deviceType = DeviceType::Conditioner;
    s.inputs.push_back(input(1, 1.0, "V"));
    // The added input has no link at all, which for a conditioner is an error, whereas a bare link
    // merely gives null.
    EXPECT_THROW(conditionerTransducers(s), std::logic_error);
}

} // namespace
} // namespace sonvarex
