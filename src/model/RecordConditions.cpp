/*
 * Creates, copies, writes and reads the conditions that start and stop a recording. The kind picks
 * the class through newStartCondition or newStopCondition, and the copy and read functions build
 * on these before filling in the fields of that class. In JSON the kind is stored as an index
 * under "type", beside the fields that belong to it. A new kind therefore has to be added to the
 * factory, the copy, the writer and the reader alike, under the same key names.
 */
#include "model/RecordConditions.h"

#include <limits>
#include <string>

namespace sonvarex {

namespace {

// Seconds and input numbers count forward; a negative one has no meaning for the recorder.
int readNonNegative(const Json& object, std::string_view key)
{
    // The upper bound is the int limit, so in effect only the sign is tested: -5 under "delay"
    // raises "delay: -5 is below 0".
    return readIntInRange(object, key, 0, std::numeric_limits<int>::max());
}

// An unset trigger is written as null, which the readers take as no trigger through hasValue,
// without a log entry.
Json triggerOrNull(const TriggerPtr& trigger)
{
    return trigger ? triggerToJson(*trigger) : Json(nullptr);
}

} // namespace

RecordStartConditionPtr newStartCondition(RecordStartConditionType kind)
{
    switch (kind) {
    case RecordStartConditionType::startByTrigger:
        return std::make_shared<TriggerStartCondition>();
    case RecordStartConditionType::startAfterSeconds:
        return std::make_shared<DelayedStartCondition>();
    case RecordStartConditionType::startByUser:
        break;
    }
    // Reached for startByUser and for any value without a case, so the caller never gets a null
    // pointer.
    return std::make_shared<UserStartCondition>();
}

RecordStopConditionPtr newStopCondition(RecordStopConditionType kind)
{
    switch (kind) {
    case RecordStopConditionType::fixedLength:
        return std::make_shared<LengthStopCondition>();
    case RecordStopConditionType::stopByTrigger:
        return std::make_shared<TriggerStopCondition>();
    case RecordStopConditionType::stopByUser:
        break;
    }
    return std::make_shared<UserStopCondition>();
}

RecordStartConditionPtr copyStartCondition(const RecordStartCondition& condition)
{
    auto copy = newStartCondition(condition.kind());
    if (const auto* source = dynamic_cast<const TriggerStartCondition*>(&condition)) {
        // The unchecked cast relies on kind() of a TriggerStartCondition being startByTrigger, for
        // which the factory builds this very class. A class whose kind() disagreed would be
        // written through the wrong type.
        auto& target = static_cast<TriggerStartCondition&>(*copy);
        // The pointer is assigned as it stands; no new trigger is built from its contents.
        target.trigger = source->trigger;
        target.refInput = source->refInput;
    } else if (const auto* source = dynamic_cast<const DelayedStartCondition*>(&condition)) {
        static_cast<DelayedStartCondition&>(*copy).delay = source->delay;
    }
    return copy;
}

RecordStopConditionPtr copyStopCondition(const RecordStopCondition& condition)
{
    auto copy = newStopCondition(condition.kind());
    if (const auto* source = dynamic_cast<const TriggerStopCondition*>(&condition)) {
        // Rests on the same agreement between kind() and the factory as in copyStartCondition.
        auto& target = static_cast<TriggerStopCondition&>(*copy);
        target.trigger = source->trigger;
        target.refInput = source->refInput;
    } else if (const auto* source = dynamic_cast<const LengthStopCondition*>(&condition)) {
        static_cast<LengthStopCondition&>(*copy).len = source->len;
    }
    return copy;
}

Json startConditionToJson(const RecordStartCondition& condition)
{
    Json object;
    // Json keeps insertion order, so "type" comes first in the stored text. A user condition has
    // nothing beside it.
    object["type"] = indexJson(condition.kind());
    if (const auto* byTrigger = dynamic_cast<const TriggerStartCondition*>(&condition)) {
        object["trigger"] = triggerOrNull(byTrigger->trigger);
        object["refInput"] = byTrigger->refInput;
    } else if (const auto* delayed = dynamic_cast<const DelayedStartCondition*>(&condition)) {
        object["delay"] = delayed->delay;
    }
    return object;
}

Json stopConditionToJson(const RecordStopCondition& condition)
{
    Json object;
    object["type"] = indexJson(condition.kind());
    if (const auto* length = dynamic_cast<const LengthStopCondition*>(&condition)) {
        object["len"] = length->len;
    } else if (const auto* byTrigger = dynamic_cast<const TriggerStopCondition*>(&condition)) {
        object["trigger"] = triggerOrNull(byTrigger->trigger);
        object["refInput"] = byTrigger->refInput;
    }
    return object;
}

RecordStartConditionPtr readStartCondition(const Json& object, ReadLog& log)
{
    jsonObject(object, "start condition");
    // Stays outside readOrKeep: without a valid type there is no class to fill, so a non-object or
    // an unknown index raises JsonReadError to the caller instead of going to the log.
    auto condition = newStartCondition(readIndex<RecordStartConditionType>(object, "type"));
    // Wraps one field at a time. A value that fails is logged and its field keeps what the new
    // condition was created with, while the fields after it are still read.
    const auto field = [&](auto step) { readOrKeep(log, "", step); };
    if (auto* delayed = dynamic_cast<DelayedStartCondition*>(condition.get())) {
        // hasKey lets a null through, which then fails as a type error and is logged; a missing
        // key is passed over without a word.
        if (hasKey(object, "delay"))
            field([&] { delayed->delay = readNonNegative(object, "delay"); });
    } else if (auto* byTrigger = dynamic_cast<TriggerStartCondition*>(condition.get())) {
        // hasValue here, because null is the ordinary stored form of an unset trigger and no loss
        // to report.
        if (hasValue(object, "trigger"))
            field([&] { byTrigger->trigger = readTrigger(object.at("trigger")); });
        if (hasKey(object, "refInput"))
            field([&] { byTrigger->refInput = readNonNegative(object, "refInput"); });
    }
    return condition;
}

RecordStopConditionPtr readStopCondition(const Json& object, ReadLog& log)
{
    jsonObject(object, "stop condition");
    // As for the start condition, a bad type is the caller's to handle; only the fields below are
    // tolerant.
    auto condition = newStopCondition(readIndex<RecordStopConditionType>(object, "type"));
    const auto field = [&](auto step) { readOrKeep(log, "", step); };
    if (auto* length = dynamic_cast<LengthStopCondition*>(condition.get())) {
        if (hasKey(object, "len"))
            field([&] { length->len = readNonNegative(object, "len"); });
    } else if (auto* byTrigger = dynamic_cast<TriggerStopCondition*>(condition.get())) {
        // A trigger needs its reference input; without one the stored input is still the user's choice, kept
        // for the trigger chosen later.
        if (hasValue(object, "trigger"))
            field([&] { byTrigger->trigger = readTrigger(object.at("trigger")); });
        // With a trigger but no refInput the read is still tried, so that "missing key refInput"
        // reaches the log; with neither, nothing is logged.
        if (hasValue(object, "trigger") || hasKey(object, "refInput"))
            field([&] { byTrigger->refInput = readNonNegative(object, "refInput"); });
    }
    return condition;
}

} // namespace sonvarex
