/*
 * Checks the conditions that start and stop a recording: how they are made with defaults, written
 * as JSON, read back and copied. Reading has two grades of failure. A condition whose type can't
 * be told throws, while a bad field inside a known type is noted in the ReadLog and keeps its
 * default. The two helpers below read input that must leave the log free of losses; the tests of
 * bad input use a log of their own.
 */
#include "model/RecordConditions.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

// The trigger is spelled with every field and in the order the writer uses, because some tests
// compare it with the encoded output character by character.
const char* const slopeThree =
    R"({"type":2,"id":3,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000,"name":""})";

// A condition that reads whole.
RecordStartConditionPtr readStart(const Json& object)
{
    // A reader that falls back to a default still returns a usable condition, so without the check
    // of the log a lost field could go unseen in the tests that call this.
    ReadLog log;
    auto condition = readStartCondition(object, log);
    EXPECT_FALSE(log.lossy()) << object.dump();
    return condition;
}

RecordStopConditionPtr readStop(const Json& object)
{
    ReadLog log;
    auto condition = readStopCondition(object, log);
    EXPECT_FALSE(log.lossy()) << object.dump();
    return condition;
}

TEST(RecordConditions, NewConditionsHaveTheirKindAndDefaults)
{
    EXPECT_EQ(newStartCondition(RecordStartConditionType::startByUser)->kind(), RecordStartConditionType::startByUser);
    const auto byTrigger = std::dynamic_pointer_cast<TriggerStartCondition>(
        newStartCondition(RecordStartConditionType::startByTrigger));
    // The cast gives null if the factory made another kind, and the assertion then ends the test
    // before the pointer is used. The same pattern guards each cast in these tests.
    ASSERT_TRUE(byTrigger);
    EXPECT_EQ(byTrigger->trigger, nullptr);
    EXPECT_EQ(byTrigger->refInput, 0);
    EXPECT_EQ(byTrigger->runTrigger, nullptr);
    const auto delayed = std::dynamic_pointer_cast<DelayedStartCondition>(
        newStartCondition(RecordStartConditionType::startAfterSeconds));
    ASSERT_TRUE(delayed);
    // This 6, and the 30 for the fixed length below, are also what the reading tests expect
    // wherever a stored field is absent or bad. A changed default has to be changed there too.
    EXPECT_EQ(delayed->delay, 6);

    EXPECT_EQ(newStopCondition(RecordStopConditionType::stopByUser)->kind(), RecordStopConditionType::stopByUser);
    const auto length = std::dynamic_pointer_cast<LengthStopCondition>(
        newStopCondition(RecordStopConditionType::fixedLength));
    ASSERT_TRUE(length);
    EXPECT_EQ(length->len, 30);
    const auto stopByTrigger = std::dynamic_pointer_cast<TriggerStopCondition>(
        newStopCondition(RecordStopConditionType::stopByTrigger));
    ASSERT_TRUE(stopByTrigger);
    EXPECT_EQ(stopByTrigger->trigger, nullptr);
    EXPECT_EQ(stopByTrigger->refInput, 0);
}

TEST(RecordConditions, WritesEachKindInItsForm)
{
    auto start = std::make_shared<TriggerStartCondition>();
    start->refInput = 1;
    auto stop = std::make_shared<TriggerStopCondition>();
    stop->trigger = std::make_shared<FreeRunTrigger>();
    // Set so that the expected text below can show it left out; with a null run trigger that check
    // would prove nothing.
    stop->runTrigger = std::make_shared<FreeRunTrigger>();
    auto delayed = std::make_shared<DelayedStartCondition>();
    delayed->delay = 12;
    auto length = std::make_shared<LengthStopCondition>();
    length->len = 90;

    // The type numbers count separately for start and stop: 1 is the trigger for a start but the
    // fixed length for a stop, and 2 is the delay for a start but the trigger for a stop.
    EXPECT_EQ(encodeJson(startConditionToJson(UserStartCondition())), R"({"type":0})");
    EXPECT_EQ(encodeJson(startConditionToJson(*start)), R"({"type":1,"trigger":null,"refInput":1})");
    EXPECT_EQ(encodeJson(startConditionToJson(*delayed)), R"({"type":2,"delay":12})");
    EXPECT_EQ(encodeJson(stopConditionToJson(UserStopCondition())), R"({"type":0})");
    EXPECT_EQ(encodeJson(stopConditionToJson(*length)), R"({"type":1,"len":90})");
    EXPECT_EQ(encodeJson(stopConditionToJson(*stop)), R"({"type":2,"trigger":{"type":1},"refInput":0})")
        << "the run trigger is never written";
}

TEST(RecordConditions, ATriggerlessConditionKeepsItsRefInputAndTheStopOneReadsItBack)
{
    // A null trigger is a valid stored state, not a loss, and the input chosen beside it must
    // survive both reading and another round of writing.
    const Json object = decodeJson(R"({"type":2,"trigger":null,"refInput":1})");
    const auto stop = std::dynamic_pointer_cast<TriggerStopCondition>(readStop(object));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trigger, nullptr);
    EXPECT_EQ(stop->refInput, 1);
    const auto again = std::dynamic_pointer_cast<TriggerStopCondition>(readStop(stopConditionToJson(*stop)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->refInput, 1);

    Json asStart = object;
    // The same fields serve both kinds, but the trigger form has type 2 for a stop and type 1 for
    // a start.
    asStart["type"] = 1;
    const auto start = std::dynamic_pointer_cast<TriggerStartCondition>(readStart(asStart));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->trigger, nullptr);
    EXPECT_EQ(start->refInput, 1);
}

TEST(RecordConditions, APlainTriggerReadsAsNoTrigger)
{
    // A trigger of type 0 reads as null without counting as a loss, since readStart would report a
    // lossy log.
    const auto start = std::dynamic_pointer_cast<TriggerStartCondition>(
        readStart(decodeJson(R"({"type":1,"trigger":{"type":0},"refInput":2})")));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->trigger, nullptr);
    EXPECT_EQ(start->refInput, 2);

    const auto stop = std::dynamic_pointer_cast<TriggerStopCondition>(
        readStop(decodeJson(R"({"type":2,"trigger":{"type":0},"refInput":1})")));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trigger, nullptr);
    EXPECT_EQ(stop->refInput, 1) << "a present, non-null trigger makes refInput read";
}

TEST(RecordConditions, ReadsTheStoredFieldsOrKeepsTheDefaults)
{
    // A stored 0 is a real delay and must not be taken for an absent one, which gives 6 in the
    // check after it.
    const auto delayed = std::dynamic_pointer_cast<DelayedStartCondition>(
        readStart(decodeJson(R"({"type":2,"delay":0})")));
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->delay, 0);
    const auto delayedDefault = std::dynamic_pointer_cast<DelayedStartCondition>(
        readStart(decodeJson(R"({"type":2})")));
    ASSERT_TRUE(delayedDefault);
    EXPECT_EQ(delayedDefault->delay, 6);

    const auto length = std::dynamic_pointer_cast<LengthStopCondition>(
        readStop(decodeJson(R"({"type":1,"len":5})")));
    ASSERT_TRUE(length);
    EXPECT_EQ(length->len, 5);
    const auto lengthDefault = std::dynamic_pointer_cast<LengthStopCondition>(
        readStop(decodeJson(R"({"type":1})")));
    ASSERT_TRUE(lengthDefault);
    EXPECT_EQ(lengthDefault->len, 30);

    // The pieces join to {"type":1,"trigger":{...}}, with refInput left out on purpose.
    const auto start = std::dynamic_pointer_cast<TriggerStartCondition>(
        readStart(decodeJson(std::string(R"({"type":1,"trigger":)") + slopeThree + "}")));
    ASSERT_TRUE(start);
    const auto three = std::dynamic_pointer_cast<SlopeTrigger>(start->trigger);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->id, 3);
    EXPECT_EQ(start->refInput, 0) << "refInput is optional for a start condition";

    const auto stop = std::dynamic_pointer_cast<TriggerStopCondition>(
        readStop(decodeJson(std::string(R"({"type":2,"trigger":)") + slopeThree + R"(,"refInput":1})")));
    ASSERT_TRUE(stop);
    ASSERT_TRUE(stop->trigger);
    EXPECT_EQ(stop->refInput, 1);
}

TEST(RecordConditions, RefusesAConditionThatCannotBeMade)
{
    // In turn: no type, a type past the last one, a negative type, a real where an integer is
    // needed, and an array instead of an object. None of them says which condition to make, so
    // there is no default to fall back on.
    for (const char* bad : {R"({})", R"({"type":3})", R"({"type":-1})", R"({"type":1.0})", R"([0])"}) {
        ReadLog log;
        EXPECT_THROW(readStartCondition(decodeJson(bad), log), JsonReadError) << bad;
        EXPECT_THROW(readStopCondition(decodeJson(bad), log), JsonReadError) << bad;
    }
}

// A bad field is noted and keeps the new condition's default; the condition and its other fields stand.
TEST(RecordConditions, ABadFieldKeepsItsDefault)
{
    struct Case {
        std::string json;
        std::string read; // as written back
    };
    const std::string slope = slopeThree;
    // A delay of 6.0 equals the default, yet is refused for being a real, so only the log shows
    // the difference. In the trigger rows the two fields fail apart: a bad refInput leaves the
    // trigger in place, and a bad trigger becomes null while refInput stays 1.
    const Case starts[] = {
        {R"({"type":2,"delay":-1})", R"({"type":2,"delay":6})"},
        {R"({"type":2,"delay":6.0})", R"({"type":2,"delay":6})"},
        {R"({"type":1,"trigger":)" + slope + R"(,"refInput":-1})", R"({"type":1,"trigger":)" + slope + R"(,"refInput":0})"},
        {R"({"type":1,"trigger":{"type":4},"refInput":1})", R"({"type":1,"trigger":null,"refInput":1})"},
        {R"({"type":1,"trigger":{"type":2,"id":3},"refInput":1})", R"({"type":1,"trigger":null,"refInput":1})"},
        {R"({"type":1,"trigger":5,"refInput":1})", R"({"type":1,"trigger":null,"refInput":1})"},
    };
    for (const Case& c : starts) {
        // The log is new for each row; a shared one would stay lossy after the first row and hide
        // a later row that noted nothing.
        ReadLog log;
        const auto condition = readStartCondition(decodeJson(c.json), log);
        EXPECT_TRUE(log.lossy()) << c.json;
        EXPECT_EQ(encodeJson(startConditionToJson(*condition)), c.read) << c.json;
    }
    // The third row has a trigger but no refInput. For a stop condition that is a loss, whereas a
    // start condition takes 0 without a note.
    const Case stops[] = {
        {R"({"type":1,"len":-30})", R"({"type":1,"len":30})"},
        {R"({"type":1,"len":null})", R"({"type":1,"len":30})"},
        {R"({"type":2,"trigger":)" + slope + "}", R"({"type":2,"trigger":)" + slope + R"(,"refInput":0})"},
        {R"({"type":2,"trigger":)" + slope + R"(,"refInput":-2})", R"({"type":2,"trigger":)" + slope + R"(,"refInput":0})"},
        {R"({"type":2,"trigger":{"type":2,"id":3},"refInput":1})", R"({"type":2,"trigger":null,"refInput":1})"},
    };
    for (const Case& c : stops) {
        ReadLog log;
        const auto condition = readStopCondition(decodeJson(c.json), log);
        EXPECT_TRUE(log.lossy()) << c.json;
        EXPECT_EQ(encodeJson(stopConditionToJson(*condition)), c.read) << c.json;
    }
}

TEST(RecordConditions, ACopySharesOnlyTheStoredTrigger)
{
    auto trigger = std::make_shared<SlopeTrigger>(3);
    TriggerStartCondition start;
    start.trigger = trigger;
    start.refInput = 1;
    // Equal in id to the stored trigger but a separate object. The copy must come back without it,
    // so that it doesn't share the run state of the original.
    start.runTrigger = std::make_shared<SlopeTrigger>(3);
    const auto startCopy = std::dynamic_pointer_cast<TriggerStartCondition>(copyStartCondition(start));
    ASSERT_TRUE(startCopy);
    // This compares pointers, not contents: a change made to the trigger through the copy is seen
    // through the original as well.
    EXPECT_EQ(startCopy->trigger, trigger) << "the same trigger object";
    EXPECT_EQ(startCopy->refInput, 1);
    EXPECT_EQ(startCopy->runTrigger, nullptr);

    TriggerStopCondition stop;
    stop.trigger = trigger;
    stop.refInput = 2;
    const auto stopCopy = std::dynamic_pointer_cast<TriggerStopCondition>(copyStopCondition(stop));
    ASSERT_TRUE(stopCopy);
    EXPECT_EQ(stopCopy->trigger, trigger);
    EXPECT_EQ(stopCopy->refInput, 2);

    DelayedStartCondition delayed;
    delayed.delay = 9;
    const auto delayedCopy = std::dynamic_pointer_cast<DelayedStartCondition>(copyStartCondition(delayed));
    ASSERT_TRUE(delayedCopy);
    EXPECT_EQ(delayedCopy->delay, 9);

    LengthStopCondition length;
    length.len = 120;
    const auto lengthCopy = std::dynamic_pointer_cast<LengthStopCondition>(copyStopCondition(length));
    ASSERT_TRUE(lengthCopy);
    EXPECT_EQ(lengthCopy->len, 120);

    EXPECT_EQ(copyStartCondition(UserStartCondition())->kind(), RecordStartConditionType::startByUser);
    EXPECT_EQ(copyStopCondition(UserStopCondition())->kind(), RecordStopConditionType::stopByUser);
}

} // namespace
} // namespace sonvarex
