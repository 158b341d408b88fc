#pragma once
// When a recording starts writing (by the user, at a trigger, after a delay) and when it stops (by the
// user, after a fixed length, at a trigger), with the JSON forms kept in "analysis.json".

#include <memory>

#include "model/Enumerations.h"
#include "model/JsonText.h"
#include "model/Trigger.h"

namespace sonvarex {

class RecordStartCondition {
public:
    virtual ~RecordStartCondition() = default;
    virtual RecordStartConditionType kind() const = 0;
};

class UserStartCondition : public RecordStartCondition {
public:
    RecordStartConditionType kind() const override { return RecordStartConditionType::startByUser; }
};

class TriggerStartCondition : public RecordStartCondition {
public:
    RecordStartConditionType kind() const override { return RecordStartConditionType::startByTrigger; }

    TriggerPtr trigger; // a trigger of the settings' list after normalisation; may be none
    int refInput = 0;   // zero-based input whose signal is watched
    TriggerPtr runTrigger; // the recording's private copy; run time only
};

class DelayedStartCondition : public RecordStartCondition {
public:
    RecordStartConditionType kind() const override { return RecordStartConditionType::startAfterSeconds; }

    int delay = 6; // s
};

class RecordStopCondition {
public:
    virtual ~RecordStopCondition() = default;
    virtual RecordStopConditionType kind() const = 0;
};

class UserStopCondition : public RecordStopCondition {
public:
    RecordStopConditionType kind() const override { return RecordStopConditionType::stopByUser; }
};

class LengthStopCondition : public RecordStopCondition {
public:
    RecordStopConditionType kind() const override { return RecordStopConditionType::fixedLength; }

    int len = 30; // s of recording
};

class TriggerStopCondition : public RecordStopCondition {
public:
    RecordStopConditionType kind() const override { return RecordStopConditionType::stopByTrigger; }

    TriggerPtr trigger;
    int refInput = 0;
    TriggerPtr runTrigger;
};

// Shared so that a settings copy and a recorder can hold the same condition object.
using RecordStartConditionPtr = std::shared_ptr<RecordStartCondition>;
using RecordStopConditionPtr = std::shared_ptr<RecordStopCondition>;

// A condition of the kind with its defaults (no trigger, refInput 0, delay 6, len 30).
RecordStartConditionPtr newStartCondition(RecordStartConditionType kind);
RecordStopConditionPtr newStopCondition(RecordStopConditionType kind);

// Same kind and stored fields; a trigger condition's copy refers to the same trigger object and has no
// run trigger.
RecordStartConditionPtr copyStartCondition(const RecordStartCondition& condition);
RecordStopConditionPtr copyStopCondition(const RecordStopCondition& condition);

Json startConditionToJson(const RecordStartCondition& condition);
Json stopConditionToJson(const RecordStopCondition& condition);

// Key by key: raise JsonReadError only when the condition cannot be made (not an object, a missing or unknown
// "type"); a bad field or a trigger that fails to read is noted in the log and keeps the new condition's default.
RecordStartConditionPtr readStartCondition(const Json& object, ReadLog& log);
RecordStopConditionPtr readStopCondition(const Json& object, ReadLog& log);

} // namespace sonvarex
