/*
 * Creates, copies, compares, finds and stores triggers. The kind reported by each object decides
 * how it is handled, and it is checked before a downcast to the slope type, the only one with
 * stored settings of its own. The list reader tolerates bad elements and notes them, while the
 * reader of a single trigger lets the error through. Both build an empty trigger of the right kind
 * first and then fill in the slope fields.
 */
#include "model/Trigger.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace sonvarex {

namespace {

// The kind of a stored element; none when "type" is missing or out of range. A "type" that is there
// but not an integer raises.
std::optional<TriggerType> storedKind(const Json& object)
{
    if (!hasKey(object, "type"))
        return std::nullopt;
    return enumFromIndex<TriggerType>(readInt64(object, "type"));
}

} // namespace

TriggerList::TriggerList()
{
    builtIn.push_back(std::make_shared<FreeRunTrigger>());
}

bool operator==(const Trigger& a, const Trigger& b)
{
    if (a.kind() != b.kind())
        return false;
    // Past this point both are slope triggers, which makes the casts below valid. Two triggers
    // with the same id are equal even if their thresholds differ.
    if (a.kind() != TriggerType::slope)
        return true;
    return static_cast<const SlopeTrigger&>(a).id == static_cast<const SlopeTrigger&>(b).id;
}

TriggerPtr makeTrigger(TriggerType kind, int id)
{
    switch (kind) {
    case TriggerType::freeRun:
        return std::make_shared<FreeRunTrigger>();
    case TriggerType::slope:
        return std::make_shared<SlopeTrigger>(id);
    case TriggerType::none:
        break;
    }
    return std::make_shared<Trigger>();
}

TriggerPtr copyTrigger(const Trigger& trigger)
{
    // The other kinds have no stored settings, so a new object is a full copy; a free run's step
    // and nextPosition start again at 0.
    if (trigger.kind() != TriggerType::slope)
        return makeTrigger(trigger.kind());
    const auto& source = static_cast<const SlopeTrigger&>(trigger);
    // Fields are copied one by one so that armed and nextSample keep their initial values. A new
    // stored field must be added here as well as in the JSON writer and reader.
    auto copy = std::make_shared<SlopeTrigger>(source.id);
    copy->slope = source.slope;
    copy->threshold = source.threshold;
    copy->hysteresis = source.hysteresis;
    copy->delay = source.delay;
    copy->holding = source.holding;
    copy->name = source.name;
    return copy;
}

TriggerPtr copyTrigger(const TriggerPtr& trigger)
{
    return trigger ? copyTrigger(*trigger) : nullptr;
}

std::string triggerDisplayName(const SlopeTrigger& trigger)
{
    return trigger.name.empty() ? "Trigger " + std::to_string(trigger.id) : trigger.name;
}

void initTriggerList(TriggerList& list)
{
    // Existing trigger objects are released, not changed, so conditions that share them keep
    // theirs.
    list.nextId = 1;
    list.triggers.clear();
    list.builtIn.assign(1, std::make_shared<FreeRunTrigger>());
}

TriggerPtr findTrigger(const TriggerList& list, const Trigger& trigger)
{
    // The match is by equality, not identity: a copy of a slope trigger finds the list's own
    // object with that id. Empty entries are passed over.
    for (const auto* group : {&list.builtIn, &list.triggers})
        for (const auto& element : *group)
            if (element && *element == trigger)
                return element;
    return nullptr;
}

bool containsTrigger(const TriggerList& list, const Trigger& trigger)
{
    return findTrigger(list, trigger) != nullptr;
}

Json triggerToJson(const Trigger& trigger)
{
    Json object;
    object["type"] = indexJson(trigger.kind());
    if (trigger.kind() == TriggerType::slope) {
        const auto& slope = static_cast<const SlopeTrigger&>(trigger);
        object["id"] = slope.id;
        object["slope"] = indexJson(slope.slope);
        object["threshold"] = slope.threshold;
        object["hysteresis"] = slope.hysteresis;
        object["delay"] = slope.delay;
        object["holding"] = slope.holding;
        object["name"] = slope.name;
    }
    return object;
}

Json triggerListToJson(const TriggerList& list)
{
    Json stored = Json::array();
    for (const auto& trigger : list.triggers)
        if (trigger)
            stored.push_back(triggerToJson(*trigger));
    Json object;
    object["nextId"] = list.nextId;
    object["triggers"] = std::move(stored);
    return object;
}

// Fields are assigned as they are read, so an error midway leaves the trigger partly changed; the
// callers here pass a new object and discard it then.
void readSlopeTrigger(SlopeTrigger& trigger, const Json& object)
{
    trigger.id = readInt(object, "id");
    trigger.slope = readIndex<SlopeType>(object, "slope");
    trigger.threshold = readReal(object, "threshold");
    trigger.hysteresis = readReal(object, "hysteresis");
    trigger.delay = readIntInRange(object, "delay", minTriggerDelay, maxTriggerDelay);
    trigger.holding = readIntInRange(object, "holding", minTriggerHolding, maxTriggerHolding);
    trigger.name = readText(object, "name");
}

void readTriggerList(TriggerList& list, const Json& object, ReadLog* log)
{
    ReadLog unlogged;
    // A local log stands in when the caller gives none, so the code below needs no null checks.
    ReadLog& skipped = log ? *log : unlogged;
    jsonObject(object, "triggers");
    if (hasKey(object, "nextId"))
        readOrKeep(skipped, "triggers", [&] {
            list.nextId = std::max(1, readInt(object, "nextId")); // id 0 is the plain default, never a stored trigger
        });
    if (!hasKey(object, "triggers")) {
        list.triggers.clear();
        return;
    }
    // The array check comes before the clear, so a wrong type raises while the old triggers are
    // still in place.
    const Json& elements = jsonArray(object.at("triggers"), "triggers");
    list.triggers.clear();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ReadCause where{"trigger " + std::to_string(i), "触发器 " + std::to_string(i)};
        const Json& element = elements[i];
        std::optional<TriggerType> kind;
        if (!readOrKeep(skipped, where, [&] { kind = storedKind(jsonObject(element, "trigger")); }))
            continue;
        // Empty means that no kind was found. TriggerType::none is a kind of its own and goes on
        // to makeTrigger.
        if (!kind) {
            skipped.skip(readCauseIn(where, {"no known type", "类型未知"}));
            continue;
        }
        auto trigger = makeTrigger(*kind);
        if (*kind == TriggerType::slope) {
            auto& slope = static_cast<SlopeTrigger&>(*trigger);
            // A slope trigger with a bad field is dropped here, before its id can raise nextId.
            if (!readOrKeep(skipped, where, [&] { readSlopeTrigger(slope, element); }))
                continue;
            // Ids are never handed out twice, whatever "nextId" said.
            if (slope.id >= list.nextId && slope.id < std::numeric_limits<int>::max())
                list.nextId = slope.id + 1;
        }
        list.triggers.push_back(std::move(trigger));
    }
}

TriggerPtr readTrigger(const Json& object)
{
    jsonObject(object, "trigger");
    if (!hasKey(object, "type"))
        return nullptr;
    // Unlike the list reader, which skips a type out of range, this read raises on it.
    const auto kind = readIndex<TriggerType>(object, "type");
    if (kind == TriggerType::none)
        return nullptr;
    auto trigger = makeTrigger(kind);
    if (kind == TriggerType::slope)
        readSlopeTrigger(static_cast<SlopeTrigger&>(*trigger), object);
    return trigger;
}

} // namespace sonvarex
