/*
 * Checks the three kinds of trigger (plain, free run and slope), the list that holds them, and
 * their JSON forms. Settings such as threshold and delay are copied and written, while detection
 * state such as armed and nextSample starts afresh in a copy and is left out of the JSON. Reading
 * a list skips each bad element and notes it in the log, whereas reading a single trigger throws
 * for the same faults. After reading, the next id lies above every slope id kept, so a new trigger
 * cannot take an id in use.
 */
#include "model/Trigger.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

// Sets only what the tests vary; the other fields keep the defaults that the makeTrigger test
// fixes.
SlopeTriggerPtr slopeTrigger(int id, double threshold = 0.5, std::string name = "")
{
    auto trigger = std::make_shared<SlopeTrigger>(id);
    trigger->threshold = threshold;
    trigger->name = std::move(name);
    return trigger;
}

// The exact text the writer gives for slope trigger 4 with a negative slope, so it serves both as
// input and as expected output. In this form 0 stands for a positive slope and 1 for a negative
// one.
const char* const slopeFour =
    R"({"type":2,"id":4,"slope":1,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000,"name":""})";

TEST(Trigger, EqualityFollowsKindAndSlopeId)
{
    // Two slope triggers are equal when their ids match, whatever their other fields hold. The
    // other kinds have no id and compare by kind alone, so a slope trigger with id 0 still differs
    // from both.
    const Trigger plain;
    const FreeRunTrigger freeRun;
    const auto three = slopeTrigger(3, 0.5, "a");
    const auto otherThree = slopeTrigger(3, 9.0, "b");
    const auto four = slopeTrigger(4, 0.5, "a");
    // The members are references, and some rows bind them to temporaries. Brace initialisation of
    // the aggregate keeps those temporaries alive as long as the array; a constructor taking
    // references would leave them dangling.
    struct Case {
        const char* name;
        const Trigger& a;
        const Trigger& b;
        bool equal;
    };
    const Case cases[] = {
        {"plain, plain", plain, Trigger(), true},
        {"free run, free run", freeRun, FreeRunTrigger(), true},
        {"plain, free run", plain, freeRun, false},
        {"slope 3, slope 3 with other fields", *three, *otherThree, true},
        {"slope 3, slope 4 with the same fields", *three, *four, false},
        {"slope 0, free run", SlopeTrigger(0), freeRun, false},
        {"slope 0, plain", SlopeTrigger(0), plain, false},
    };
    for (const auto& c : cases) {
        // Both directions are compared, because the operands differ in dynamic type and an answer
        // that depended on the left one would show only when reversed.
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name << " (reversed)";
    }
}

TEST(Trigger, MakeTriggerGivesTheKindWithItsDefaults)
{
    EXPECT_EQ(makeTrigger(TriggerType::none)->kind(), TriggerType::none);

    const auto freeRun = std::dynamic_pointer_cast<FreeRunTrigger>(makeTrigger(TriggerType::freeRun));
    ASSERT_TRUE(freeRun);
    EXPECT_EQ(freeRun->step, 0);
    EXPECT_EQ(freeRun->nextPosition, 0);

    const auto slope = std::dynamic_pointer_cast<SlopeTrigger>(makeTrigger(TriggerType::slope, 7));
    ASSERT_TRUE(slope);
    EXPECT_EQ(slope->id, 7);
    EXPECT_EQ(slope->slope, SlopeType::Positive);
    EXPECT_EQ(slope->threshold, 0.5);
    EXPECT_EQ(slope->hysteresis, 0.2);
    EXPECT_EQ(slope->delay, 0);
    EXPECT_EQ(slope->holding, 1000);
    EXPECT_EQ(slope->name, "");
    EXPECT_FALSE(slope->armed);
    EXPECT_EQ(slope->nextSample, 0);
    // Without an id argument a slope trigger gets 0, which lies below the first id a fresh list
    // hands out, 1.
    EXPECT_EQ(std::static_pointer_cast<SlopeTrigger>(makeTrigger(TriggerType::slope))->id, 0);
}

TEST(Trigger, CopyKeepsTheSettingsAndStartsFreshDetection)
{
    // Every setting is moved away from its default, so a field the copy forgets shows up as a
    // default value. The sample position exceeds 32 bits, so the field must be a 64-bit one.
    auto source = slopeTrigger(5, -1.25, "Hammer");
    source->slope = SlopeType::Negative;
    source->hysteresis = 0.05;
    source->delay = -200;
    source->holding = 40;
    source->armed = true;
    source->nextSample = 123456789012;

    const auto copy = std::dynamic_pointer_cast<SlopeTrigger>(copyTrigger(*source));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->id, 5);
    EXPECT_EQ(copy->slope, SlopeType::Negative);
    EXPECT_EQ(copy->threshold, -1.25);
    EXPECT_EQ(copy->hysteresis, 0.05);
    EXPECT_EQ(copy->delay, -200);
    EXPECT_EQ(copy->holding, 40);
    EXPECT_EQ(copy->name, "Hammer");
    // A copy must not take over a half-finished detection: it starts unarmed and at sample 0.
    EXPECT_FALSE(copy->armed);
    EXPECT_EQ(copy->nextSample, 0);

    auto freeRun = std::make_shared<FreeRunTrigger>();
    // For a free-run trigger both fields are running state, so the copy has 0 in each and only the
    // kind carries over.
    freeRun->step = 32768;
    freeRun->nextPosition = 65536;
    const auto freeCopy = std::dynamic_pointer_cast<FreeRunTrigger>(copyTrigger(*freeRun));
    ASSERT_TRUE(freeCopy);
    EXPECT_NE(freeCopy.get(), freeRun.get());
    EXPECT_EQ(freeCopy->step, 0);
    EXPECT_EQ(freeCopy->nextPosition, 0);

    EXPECT_EQ(copyTrigger(Trigger())->kind(), TriggerType::none);
    // The overload for pointers passes null through, so a caller may copy a trigger that is not
    // set.
    EXPECT_EQ(copyTrigger(TriggerPtr()), nullptr);
}

TEST(Trigger, DisplayNameFallsBackToTheId)
{
    EXPECT_EQ(triggerDisplayName(*slopeTrigger(7)), "Trigger 7");
    EXPECT_EQ(triggerDisplayName(*slopeTrigger(7, 0.5, "Impact")), "Impact");
}

TEST(TriggerList, StartsWithOneFreeRunTriggerAndInitRenewsIt)
{
    TriggerList list;
    ASSERT_EQ(list.builtIn.size(), 1u);
    EXPECT_EQ(list.builtIn.front()->kind(), TriggerType::freeRun);
    EXPECT_TRUE(list.triggers.empty());
    EXPECT_EQ(list.nextId, 1);

    // Holding the old pointer keeps that object alive, so the renewed trigger cannot land at the
    // same address and the inequality below is reliable.
    const auto before = list.builtIn.front();
    list.triggers.push_back(slopeTrigger(1));
    list.nextId = 2;
    // Renewing drops the stored triggers and sets the next id back from 2 to 1, as in a fresh
    // list.
    initTriggerList(list);
    ASSERT_EQ(list.builtIn.size(), 1u);
    EXPECT_EQ(list.builtIn.front()->kind(), TriggerType::freeRun);
    EXPECT_NE(list.builtIn.front(), before);
    EXPECT_TRUE(list.triggers.empty());
    EXPECT_EQ(list.nextId, 1);
}

TEST(TriggerList, FindsTheListsOwnObjectBuiltInFirst)
{
    TriggerList list;
    const auto storedFreeRun = std::make_shared<FreeRunTrigger>();
    const auto storedPlain = std::make_shared<Trigger>();
    const auto three = slopeTrigger(3, 0.5, "stored");
    // The stored free-run trigger equals the built-in one, so it shows which of the two
    // collections is searched first.
    list.triggers = {storedFreeRun, storedPlain, three};

    EXPECT_EQ(findTrigger(list, FreeRunTrigger()), list.builtIn.front()) << "builtIn is searched first";
    EXPECT_EQ(findTrigger(list, Trigger()), storedPlain);
    // The argument is only a pattern: the match is by id, and the result is the stored object with
    // its own threshold and name, not the one passed in.
    EXPECT_EQ(findTrigger(list, *slopeTrigger(3, 7.0, "other")), three);
    EXPECT_EQ(findTrigger(list, *slopeTrigger(9)), nullptr);

    EXPECT_TRUE(containsTrigger(list, *slopeTrigger(3)));
    EXPECT_FALSE(containsTrigger(list, *slopeTrigger(4)));
    EXPECT_FALSE(containsTrigger(TriggerList(), Trigger())) << "a fresh list holds no plain trigger";
}

TEST(TriggerJson, WritesEachKindInItsForm)
{
    // The armed flag and the next sample are set to show that neither reaches the text. The
    // threshold 1.0 must keep its decimal, since the reader refuses an integer literal there.
    auto slope = slopeTrigger(3, 1.0, "Tap");
    slope->slope = SlopeType::Negative;
    slope->delay = -20;
    slope->armed = true;
    slope->nextSample = 77;
    EXPECT_EQ(encodeJson(triggerToJson(Trigger())), R"({"type":0})");
    EXPECT_EQ(encodeJson(triggerToJson(FreeRunTrigger())), R"({"type":1})");
    EXPECT_EQ(encodeJson(triggerToJson(*slope)),
              R"({"type":2,"id":3,"slope":1,"threshold":1.0,"hysteresis":0.2,"delay":-20,"holding":1000,)"
              R"("name":"Tap"})");

    TriggerList list;
    list.nextId = 5;
    auto four = slopeTrigger(4);
    // With this slope the trigger matches slopeFour, which is then expected unchanged inside the
    // list.
    four->slope = SlopeType::Negative;
    list.triggers = {std::make_shared<Trigger>(), four};
    EXPECT_EQ(encodeJson(triggerListToJson(list)),
              std::string(R"({"nextId":5,"triggers":[{"type":0},)") + slopeFour + "]}")
        << "the built-in free-run trigger is not written";
    EXPECT_EQ(encodeJson(triggerListToJson(TriggerList())), R"({"nextId":1,"triggers":[]})");
}

TEST(TriggerListReading, KeepsOnlyTheWellFormedElements)
{
    // One element has an unknown type and one has none at all. Both give the same cause, and the
    // good element after them must still be read.
    const Json object = decodeJson(std::string(R"({"nextId":5,"triggers":[{"type":5},{"name":"x"},)") + slopeFour
                                   + "]}");
    TriggerList list;
    ReadLog log;
    readTriggerList(list, object, &log);
    ASSERT_EQ(list.triggers.size(), 1u);
    const auto four = std::dynamic_pointer_cast<SlopeTrigger>(list.triggers.front());
    ASSERT_TRUE(four);
    EXPECT_EQ(four->id, 4);
    EXPECT_EQ(four->slope, SlopeType::Negative);
    // The stored 5 is already one above the only id kept, 4, so it stands.
    EXPECT_EQ(list.nextId, 5);
    EXPECT_EQ(list.builtIn.size(), 1u);
    // Each left-out element is named by its position, in the page's language too.
    const std::vector<ReadCause> expected = {
        {"trigger 0: no known type", "触发器 0：类型未知"},
        {"trigger 1: no known type", "触发器 1：类型未知"},
    };
    EXPECT_EQ(log.causes, expected);
}

TEST(TriggerListReading, SkipsASlopeTriggerWhoseFieldsFail)
{
    // Each row breaks one field: a missing name, an integer threshold, an unknown slope value, a
    // real id, a negative holding time and a null name.
    const char* const badSlopes[] = {
        R"({"type":2,"id":1,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000})",
        R"({"type":2,"id":1,"slope":0,"threshold":1,"hysteresis":0.2,"delay":0,"holding":1000,"name":""})",
        R"({"type":2,"id":1,"slope":2,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000,"name":""})",
        R"({"type":2,"id":1.0,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000,"name":""})",
        R"({"type":2,"id":1,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":-1,"name":""})",
        R"({"type":2,"id":1,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000,"name":null})",
    };
    for (const char* bad : badSlopes) {
        // The plain trigger after the bad one shows that reading goes on; it must be the only
        // element left.
        const Json object = decodeJson(std::string(R"({"triggers":[)") + bad + R"(,{"type":0}]})");
        TriggerList list;
        ReadLog log;
        readTriggerList(list, object, &log);
        ASSERT_EQ(list.triggers.size(), 1u) << bad;
        EXPECT_EQ(list.triggers.front()->kind(), TriggerType::none) << bad;
        EXPECT_TRUE(log.lossy()) << bad;
    }
}

// The earliest delay sizes the recorder's history before a start by trigger; both times stop where the editor does.
TEST(TriggerListReading, SkipsASlopeTriggerWhoseTimesPassTheEditorsLimits)
{
    struct Case {
        int delay;
        int holding;
        bool read;
    };
    // The limits themselves are allowed and one step beyond is refused. Each row moves only one of
    // the two times, so a refusal can be traced to it.
    const Case cases[] = {
        {-200, 1000, true},
        {minTriggerDelay, 1000, true},
        {minTriggerDelay - 1, 1000, false},
        {-2000000000, 1000, false},
        {maxTriggerDelay, 1000, true},
        {maxTriggerDelay + 1, 1000, false},
        {0, maxTriggerHolding, true},
        {0, maxTriggerHolding + 1, false},
        {0, minTriggerHolding - 1, false},
    };
    for (const auto& c : cases) {
        const std::string slope = R"({"type":2,"id":1,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":)"
                                  + std::to_string(c.delay) + R"(,"holding":)" + std::to_string(c.holding)
                                  + R"(,"name":""})";
        TriggerList list;
        ReadLog log;
        readTriggerList(list, decodeJson(R"({"triggers":[)" + slope + "]}"), &log);
        EXPECT_EQ(list.triggers.size(), c.read ? 1u : 0u) << slope;
        // The object has no "nextId", and the readable rows expect a log without losses: leaving
        // that key out is not a fault.
        EXPECT_EQ(log.lossy(), !c.read) << slope;
        if (c.read && !list.triggers.empty()) {
            const auto* read = dynamic_cast<const SlopeTrigger*>(list.triggers.front().get());
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->delay, c.delay);
            EXPECT_EQ(read->holding, c.holding);
        }
    }
}

// One bad element or a bad next id costs only itself; only a list that is not an object and an array fails.
TEST(TriggerListReading, SkipsANonObjectElementOrANonIntegerTypeAndKeepsTheRest)
{
    const std::string four = slopeFour;
    // The first four lists hold an element that fails, the last two a next id of the wrong type.
    const std::string withFour[] = {
        R"({"nextId":2,"triggers":[5,)" + four + "]}",
        R"({"nextId":2,"triggers":[{"type":1.0},)" + four + "]}",
        R"({"nextId":2,"triggers":[{"type":"2"},)" + four + "]}",
        R"({"nextId":2,"triggers":[{"type":null},)" + four + "]}",
        R"({"nextId":2.0,"triggers":[)" + four + "]}",
        R"({"nextId":"9","triggers":[)" + four + "]}",
    };
    for (const auto& json : withFour) {
        TriggerList list;
        ReadLog log;
        readTriggerList(list, decodeJson(json), &log);
        EXPECT_TRUE(log.lossy()) << json;
        ASSERT_EQ(list.triggers.size(), 1u) << json;
        EXPECT_EQ(std::static_pointer_cast<SlopeTrigger>(list.triggers.front())->id, 4) << json;
        // Every row ends at 5. A stored 2 is raised above id 4, and the unreadable 2.0 and "9" are
        // dropped, so the id alone decides; "9" must not be taken as 9.
        EXPECT_EQ(list.nextId, 5) << json;
    }
    for (const char* bad : {R"({"triggers":{"type":1}})", R"({"triggers":5})", "[]"}) {
        TriggerList list;
        // A trigger is stored beforehand to show that a failed read changes nothing: the shape has
        // to be checked before the old triggers are cleared.
        list.triggers.push_back(slopeTrigger(1));
        EXPECT_THROW(readTriggerList(list, decodeJson(bad)), JsonReadError) << bad;
        EXPECT_EQ(list.triggers.size(), 1u) << bad << ": the list is left as it was";
    }
}

TEST(TriggerListReading, NextIdEndsAboveEveryStoredSlopeId)
{
    const auto slope = [](int id) {
        return std::string(R"({"type":2,"id":)") + std::to_string(id)
               + R"(,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000,"name":""})";
    };
    struct Case {
        std::string json;
        int nextId;
    };
    // The result is the largest of 1, the stored value and the highest slope id plus one. Stored 2
    // with ids 4 and 2 gives 5, stored 10 with id 4 stays 10, and -3 gives 1. The list of triggers
    // may be missing altogether.
    const Case cases[] = {
        {R"({"nextId":2,"triggers":[)" + slope(4) + "," + slope(2) + "]}", 5},
        {R"({"nextId":10,"triggers":[)" + slope(4) + "]}", 10},
        {R"({"triggers":[)" + slope(3) + "]}", 4},
        {R"({"nextId":7})", 7},
        {R"({"nextId":-3})", 1},
        {R"({"nextId":0})", 1},
    };
    for (const auto& c : cases) {
        TriggerList list;
        readTriggerList(list, decodeJson(c.json));
        EXPECT_EQ(list.nextId, c.nextId) << c.json;
    }
}

TEST(TriggerListReading, ReplacesTheStoredTriggersItHeld)
{
    TriggerList list;
    // Trigger 1 must be gone afterwards: reading replaces the stored triggers and does not add to
    // them.
    list.triggers.push_back(slopeTrigger(1));
    readTriggerList(list, decodeJson(std::string(R"({"triggers":[)") + slopeFour + "]}"));
    ASSERT_EQ(list.triggers.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<SlopeTrigger>(list.triggers.front())->id, 4);
}

TEST(TriggerReading, ReadsAConditionsTrigger)
{
    // No type and type 0 both mean that the condition has no trigger, so the result is null. In a
    // list, type 0 gives a plain trigger object instead.
    EXPECT_EQ(readTrigger(decodeJson("{}")), nullptr);
    EXPECT_EQ(readTrigger(decodeJson(R"({"type":0})")), nullptr);
    const auto freeRun = readTrigger(decodeJson(R"({"type":1})"));
    ASSERT_TRUE(freeRun);
    EXPECT_EQ(freeRun->kind(), TriggerType::freeRun);
    const auto four = std::dynamic_pointer_cast<SlopeTrigger>(readTrigger(decodeJson(slopeFour)));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->id, 4);
    EXPECT_EQ(four->slope, SlopeType::Negative);
    EXPECT_EQ(four->holding, 1000);

    // A type that is present must be a known integer, so null and "1" throw although a missing
    // type does not. A slope trigger that lacks fields throws too, as there is no list here that
    // could skip it.
    for (const char* bad : {R"({"type":3})", R"({"type":-1})", R"({"type":"1"})", R"({"type":2,"id":4})",
                            R"({"type":null})", "[]", "5"})
        EXPECT_THROW(readTrigger(decodeJson(bad)), JsonReadError) << bad;
}

TEST(TriggerReading, ASlopeTriggerSurvivesWritingAndReading)
{
    // The name needs escaping and holds characters outside ASCII, and the small reals must come
    // back exactly, so writing may not round them.
    auto source = slopeTrigger(12, -0.0001, "名字 \"q\"");
    source->slope = SlopeType::Negative;
    source->hysteresis = 1e-7;
    source->delay = -1500;
    // Zero is the shortest holding time that reads; -1 is refused.
    source->holding = 0;
    const auto read = std::dynamic_pointer_cast<SlopeTrigger>(
        readTrigger(decodeJson(encodeJson(triggerToJson(*source)))));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, 12);
    EXPECT_EQ(read->slope, SlopeType::Negative);
    EXPECT_EQ(read->threshold, -0.0001);
    EXPECT_EQ(read->hysteresis, 1e-7);
    EXPECT_EQ(read->delay, -1500);
    EXPECT_EQ(read->holding, 0);
    EXPECT_EQ(read->name, source->name);
}

} // namespace
} // namespace sonvarex
