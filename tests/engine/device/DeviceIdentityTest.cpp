/*
 * Checks the fixed-width identity texts both ways: reading them, applying them to a device, and
 * writing them. The length in characters picks the form, and with it the places and widths of
 * serial, kind, counts and date. The reading and device tests share the form constants below, so a
 * change to one constant reaches several tables. The writing tests read what they wrote back
 * again, which ties the writer to the reader's widths. The last test asks a sensor for the model
 * through the device it shares.
 */
#include "engine/device/DeviceIdentity.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

// The forms, built field by field: serial 123456 and the date 23/4/5 unless a case says otherwise.
const std::string serial = "123456";
// Places 0 to 6 hold the padded model, 7 the kind, 8 to 13 the serial, 14 to 18 and 19 to 23 the
// counts, and 24 to 29 the date. Tests below change single places by these numbers.
const std::string form30 = "ABC    1" + serial + "12345" + "23456" + "230405";
// The serial padded to ten, the kind at place 10, then two counts of six digits, each after a
// blank: 10 + 1 + 7 + 7 = 25. There is no place for a model or a date.
const std::string form25 = serial + "    0 000012 000034";
// The serial stands twice, padded to ten in front and again after the kind, and the two must
// agree. 10 + 1 + 6 + 5 + 5 + 6 = 33.
const std::string form33 = serial + "    1" + serial + "00012" + "00003" + "230405";
// Laid out like the 30-character form, but with counts of seven digits instead of five, which adds
// four characters.
const std::string form34Kind3 = "COND   3" + serial + "0000100" + "0000200" + "240101";
const std::string form34Kind2 = "COND   2" + serial + "0000100" + "0000200" + "240101";
// Kind 1 has counts of five digits and four characters left over, kind 2 has counts of seven: 11 +
// 6 + 10 + 6 + 4 and 11 + 6 + 14 + 6 both make 37. The length alone does not tell where the counts
// end; the kind at place 10 does.
const std::string form37Kind1 = "..........1" + serial + "00012" + "00003" + "230405" + "!!!!";
const std::string form37Kind2 = "..........2" + serial + "0000012" + "0000003" + "991231";

struct IdentityCase {
    const char* what;
    std::string text;
    bool isIdentity;
    // Left at its default in the refused cases, where nothing is compared with it.
    SensorIdentity expected{};
};

TEST(DeviceIdentity, ReadsEachFormAndRejectsWhatIsNone)
{
    // The lengths come first: a constant that lost a character would be refused or read as another
    // form, and the table would then blame the parser.
    ASSERT_EQ(form30.size(), 30u);
    ASSERT_EQ(form25.size(), 25u);
    ASSERT_EQ(form33.size(), 33u);
    ASSERT_EQ(form34Kind3.size(), 34u);
    ASSERT_EQ(form37Kind1.size(), 37u);
    ASSERT_EQ(form37Kind2.size(), 37u);
    // Each changed copy differs from an accepted text in one field, so that field alone can cause
    // the refusal. Here the first ten characters say 654321 while the serial after the kind stays
    // 123456.
    std::string mismatch33 = form33;
    mismatch33.replace(0, 6, "654321");
    std::string letterInCount = form30;
    letterInCount[16] = 'a';
    // The first count becomes +2345, which std::stoi would accept as 2345.
    std::string signedCount = form30;
    signedCount[14] = '+';
    std::string letterInDate = form30;
    letterInDate[29] = 'x';
    // The kinds put in here are valid in other forms: what is refused is 2 in 30 characters, 1 in
    // 34 and 0 in 37.
    std::string kind2At7In30 = form30;
    kind2At7In30[7] = '2';
    std::string kind1At7In34 = form34Kind3;
    kind1At7In34[7] = '1';
    std::string kind0At10In37 = form37Kind2;
    kind0At10In37[10] = '0';
    // In the non-ASCII case two characters and five blanks fill the seven places of the model. The
    // text has 30 characters but 34 bytes in UTF-8, which is the length of another form, so
    // counting bytes would choose the wrong layout.
    const std::vector<IdentityCase> cases = {
        {"30 characters", form30, true, {"ABC", serial, 1, 12345, 23456, {23, 4, 5}}},
        {"25 characters, serial trimmed", form25, true, {"", serial, 0, 12, 34, {0, 0, 0}}},
        {"33 characters", form33, true, {"", serial, 1, 12, 3, {23, 4, 5}}},
        {"34 characters, kind 3", form34Kind3, true, {"COND", serial, 3, 100, 200, {24, 1, 1}}},
        {"34 characters, kind 2", form34Kind2, true, {"COND", serial, 2, 100, 200, {24, 1, 1}}},
        {"37 characters, kind 1: first ten and last four not read", form37Kind1, true,
         {"", serial, 1, 12, 3, {23, 4, 5}}},
        {"37 characters, kind 2", form37Kind2, true, {"", serial, 2, 12, 3, {99, 12, 31}}},
        {"blanks around the text", "  " + form30 + " \n", true, {"ABC", serial, 1, 12345, 23456, {23, 4, 5}}},
        {"a model of non-ASCII characters counts characters", "传感     1" + serial + "1234523456230405", true,
         {"传感", serial, 1, 12345, 23456, {23, 4, 5}}},
        {"33 characters whose first ten differ from the serial", mismatch33, false},
        {"a letter in a count", letterInCount, false},
        {"a sign in a count", signedCount, false},
        {"a letter in the date", letterInDate, false},
        {"30 characters with kind 2", kind2At7In30, false},
        {"34 characters with kind 1", kind1At7In34, false},
        {"37 characters with kind 0", kind0At10In37, false},
        {"31 characters", form30 + "0", false},
        {"empty", "", false},
        // Decoding divides by the counts.
        {"a count of 0 in 30 characters", "ABC    1" + serial + "00000" + "23456" + "230405", false},
        {"a count of 0 in 25 characters", serial + "    0 000012 000000", false},
        {"a count of 0 in 37 characters", "..........3" + serial + "0000000" + "0000003" + "991231", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto identity = parseSensorIdentity(c.text);
        // Ends the test on a mismatch, because the lines below read through the optional.
        ASSERT_EQ(identity.has_value(), c.isIdentity);
        if (!identity)
            continue;
        EXPECT_EQ(identity->model, c.expected.model);
        EXPECT_EQ(identity->serial, c.expected.serial);
        EXPECT_EQ(identity->kind, c.expected.kind);
        EXPECT_EQ(identity->count1, c.expected.count1);
        EXPECT_EQ(identity->count2, c.expected.count2);
        EXPECT_EQ(identity->date.year, c.expected.date.year);
        EXPECT_EQ(identity->date.month, c.expected.date.month);
        EXPECT_EQ(identity->date.day, c.expected.date.day);
    }
}

// The kind chooses type, value and unit: 0 and 1 give a sensor with 1.0 m/s^2, 2 a conditioner
// with 1.0 V, and 3 a conditioner with 50.0 mV. The two counts go to the two inputs in order.
TEST(DeviceIdentity, AppliedToADeviceMakesASensorOrConditioner)
{
    struct Case {
        std::string text;
        DeviceType type;
        std::string prod;
        std::int64_t count1, count2;
        double value;
        std::string unit;
    };
    const std::vector<Case> cases = {
        {form30, DeviceType::Sensor, "ABC", 12345, 23456, 1.0, "m/s^2"},
        {form25, DeviceType::Sensor, "", 12, 34, 1.0, "m/s^2"},
        {form34Kind3, DeviceType::Conditioner, "COND", 100, 200, 50.0, "mV"},
        {form34Kind2, DeviceType::Conditioner, "COND", 100, 200, 1.0, "V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DeviceInfo device;
        device.name = "USB Audio";
        device.manu = "Host";
        // More inputs than an identity describes, so the size of two below shows that the old list
        // does not survive.
        device.inputs.resize(5);
        ASSERT_TRUE(applySensorIdentity(device, c.text));
        EXPECT_EQ(device.deviceType, c.type);
        EXPECT_EQ(device.prod, c.prod);
        EXPECT_EQ(device.sn, serial);
        // Without a model, as in the 25-character form, the hyphen stays and the name is
        // "-123456".
        EXPECT_EQ(device.name, c.prod + "-" + serial);
        EXPECT_EQ(device.manu, "Host");
        ASSERT_EQ(device.inputs.size(), 2u);
        EXPECT_EQ(device.inputs[0].count, c.count1);
        EXPECT_EQ(device.inputs[1].count, c.count2);
        for (const auto& input : device.inputs) {
            EXPECT_EQ(input.value, c.value);
            EXPECT_EQ(input.unit, c.unit);
        }
        ASSERT_TRUE(device.identity);
        EXPECT_EQ(device.identity->serial, serial);
    }
}

TEST(DeviceIdentity, The30CharacterExampleCarriesItsCalibrationDate)
{
    DeviceInfo device;
    ASSERT_TRUE(applySensorIdentity(device, form30));
    EXPECT_EQ(device.name, "ABC-123456");
    // The year keeps its two digits; no century is added.
    EXPECT_EQ(device.calibrationDate.year, 23);
    EXPECT_EQ(device.calibrationDate.month, 4);
    EXPECT_EQ(device.calibrationDate.day, 5);
}

// A refused text must not leave a half-changed device. Mic is the type a new DeviceInfo starts
// with.
TEST(DeviceIdentity, ATextThatIsNoIdentityLeavesTheDeviceAlone)
{
    DeviceInfo device;
    device.name = "Mic";
    device.prod = "Audio";
    device.inputs.resize(1);
    EXPECT_FALSE(applySensorIdentity(device, "not an identity"));
    EXPECT_EQ(device.deviceType, DeviceType::Mic);
    EXPECT_EQ(device.name, "Mic");
    EXPECT_EQ(device.prod, "Audio");
    EXPECT_EQ(device.inputs.size(), 1u);
    EXPECT_FALSE(device.identity);
}

// The text inside the parentheses is trimmed before it is read. In "USB (other) (...)" that text
// is "other", and the identity in the second pair is not tried.
TEST(DeviceIdentity, FromNameReadsBetweenTheFirstParenthesesAndSetsTheManufacturer)
{
    struct Case {
        std::string name;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"USB Audio (" + form30 + ")", true},
        {"USB Audio ( " + form30 + "  ) more (text)", true},
        {"USB Audio (" + form30, false},                 // no closing parenthesis
        {"USB Audio )" + form30 + "(", false},           // the ")" stands before the "("
        {"USB (other) (" + form30 + ")", false},         // only the first pair is read
        {"USB Audio " + form30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceInfo device;
        device.name = c.name;
        device.manu = "Host";
        // The text to read is the device's own name, which a successful call replaces with model
        // and serial.
        EXPECT_EQ(identityFromName(device, device.name), c.applied);
        EXPECT_EQ(device.manu, c.applied ? std::string(identityManufacturer) : "Host");
        EXPECT_EQ(device.deviceType, c.applied ? DeviceType::Sensor : DeviceType::Mic);
        if (c.applied) {
            EXPECT_EQ(device.name, "ABC-123456");
        }
    }
}

// Kind 1 is written in the 33-character form, with counts and date parts filled up with zeros.
// That form has no place for the model, so ABC is dropped and reads back as an empty text.
TEST(DeviceIdentityText, WritesTheKind1ExampleAndReadsItBack)
{
    const SensorIdentity identity{"ABC", serial, 1, 12, 3, {23, 4, 5}};
    const std::string text = sensorIdentityText(identity);
    EXPECT_EQ(text, "123456" "    " "1" "123456" "00012" "00003" "23" "04" "05");
    EXPECT_EQ(text.size(), 33u);
    const auto back = parseSensorIdentity(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model, "");
    EXPECT_EQ(back->kind, 1);
    EXPECT_EQ(back->serial, serial);
    EXPECT_EQ(back->count1, 12);
    EXPECT_EQ(back->count2, 3);
    EXPECT_EQ(back->date.year, 23);
    EXPECT_EQ(back->date.month, 4);
    EXPECT_EQ(back->date.day, 5);
}

// The table holds the largest count for three field widths: 999999 for kind 0, 99999 for kind 1
// and 9999999 for kind 2. Kinds 2 and 3 are written in 37 characters.
TEST(DeviceIdentityText, EveryKindReadsBackTheSame)
{
    struct Case {
        SensorIdentity identity;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"", serial, 0, 12, 999999, {}}, "123456    0 000012 999999"},
        {{"M", serial, 1, 99999, 1, {2023, 12, 31}}, "123456    1123456999990000123" "1231"},
        {{"M", serial, 2, 1, 9999999, {7, 1, 2}}, "123456    2123456000000199999990" "70102"},
        {{"M", serial, 3, 42, 5, {24, 6, 30}}, "123456    3123456000004200000052" "40630"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = sensorIdentityText(c.identity);
        EXPECT_EQ(text, c.text);
        const auto back = parseSensorIdentity(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kind, c.identity.kind);
        EXPECT_EQ(back->serial, c.identity.serial);
        EXPECT_EQ(back->count1, c.identity.count1);
        EXPECT_EQ(back->count2, c.identity.count2);
        // Kind 0 has no place for a date. The others keep the last two digits of the year, so 2023
        // is written as 23 and 7 as 07.
        if (c.identity.kind != 0) {
            EXPECT_EQ(back->date.year, c.identity.date.year % 100);
            EXPECT_EQ(back->date.month, c.identity.date.month);
            EXPECT_EQ(back->date.day, c.identity.date.day);
        }
    }
}

// A count with more digits than its field is refused and not cut: 123456 in five places, 1234567
// in six, 12345678 in seven. A negative count gets the same message.
TEST(DeviceIdentityText, RefusesWhatNoFormHolds)
{
    struct Case {
        SensorIdentity identity;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"", "12345", 1, 1, 1, {}}, "Serial Number length is not 6"},
        {{"", "1234567", 0, 1, 1, {}}, "Serial Number length is not 6"},
        {{"", serial, 1, 123456, 3, {}}, "Counter length is greater than holder"},
        {{"", serial, 0, 1, 1234567, {}}, "Counter length is greater than holder"},
        {{"", serial, 3, 12345678, 1, {}}, "Counter length is greater than holder"},
        {{"", serial, 1, -1, 1, {}}, "Counter length is greater than holder"},
        {{"", serial, 4, 1, 1, {}}, "Identity kind is not 0 to 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            sensorIdentityText(c.identity);
            // Reached when nothing was thrown; without it a missing error would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// Found by fuzzing: the 30- and 34-character forms read the serial untrimmed, and the written forms are read
// trimmed, so a serial with a blank at either end was written as a text that is no identity.
TEST(DeviceIdentityText, RefusesAReadSerialWithABlankAtEitherEnd)
{
    // These are forms of 34, 30 and 37 characters. Each serial field is six characters wide, but
    // trimmed the serials have 4, 5 and 5, and the tab counts as a blank. The length error
    // therefore speaks of the trimmed serial.
    const std::vector<std::string> texts = {
        "CND2 2 3" "  2222" "00001000000200" "240101",
        "ABC    1" "12345 " "1000020000" "230405",
        "222222    2" "\t22222" "0000100" "0000200" "240101",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto identity = parseSensorIdentity(text);
        ASSERT_TRUE(identity);
        try {
            sensorIdentityText(*identity);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Serial Number length is not 6");
        }
    }
}

// The sensor's own deviceType decides: as a Mic it has no identity model, although its device
// still holds the identity.
TEST(DeviceIdentityModel, IsTheLinkedIdentityModelOfSensorsAndConditionersOnly)
{
    auto device = std::make_shared<DeviceInfo>();
    ASSERT_TRUE(applySensorIdentity(*device, form30));
    Sensor sensor;
    sensor.device = device;
    sensor.deviceType = DeviceType::Sensor;
    EXPECT_EQ(sensorIdentityModel(sensor), "ABC");
    sensor.deviceType = DeviceType::Conditioner;
    EXPECT_EQ(sensorIdentityModel(sensor), "ABC");
    sensor.deviceType = DeviceType::Mic;
    EXPECT_EQ(sensorIdentityModel(sensor), "");
    sensor.deviceType = DeviceType::Sensor;
    // The sensor shares this device object, so the reset reaches it too. A missing identity and,
    // below, a missing device both give an empty text and no error.
    device->identity.reset();
    EXPECT_EQ(sensorIdentityModel(sensor), "");
    sensor.device.reset();
    EXPECT_EQ(sensorIdentityModel(sensor), "");
}

} // namespace
} // namespace sonvarex
