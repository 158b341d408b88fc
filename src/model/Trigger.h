#pragma once
// Where an analysis or a recorder takes its positions in the signal: nowhere, at regular steps, or at a
// threshold crossing; the list of triggers the analysis settings keep, with their JSON forms.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Enumerations.h"
#include "model/JsonText.h"

namespace sonvarex {

// The plain trigger (kind none); gives no positions.
class Trigger {
public:
    virtual ~Trigger() = default;
    virtual TriggerType kind() const { return TriggerType::none; }
};

class FreeRunTrigger : public Trigger {
public:
    TriggerType kind() const override { return TriggerType::freeRun; }

    // Run time only, never stored.
    int step = 0;                   // samples between two positions
    std::int64_t nextPosition = 0;  // absolute sample index, so 64-bit
};

// What the trigger editor offers and a file may hold. A start by trigger keeps -delay of the input before it
// (the recorder's history), so the earliest delay sizes memory.
inline constexpr int minTriggerDelay = -4000; // ms
inline constexpr int maxTriggerDelay = 30000; // ms
inline constexpr int minTriggerHolding = 0;   // ms: the hold-off is counted forward in samples
inline constexpr int maxTriggerHolding = 30000; // ms

class SlopeTrigger : public Trigger {
public:
    explicit SlopeTrigger(int id = 0) : id(id) {}
    TriggerType kind() const override { return TriggerType::slope; }

    int id = 0;
    SlopeType slope = SlopeType::Positive;
    double threshold = 0.5;
    double hysteresis = 0.2;
    int delay = 0;      // ms, negative backwards
    int holding = 1000; // ms
    std::string name;

    // Run time only, never stored.
    bool armed = false;
    std::int64_t nextSample = 0; // absolute sample index, so 64-bit
};

// Conditions and settings share trigger objects: renaming one on the triggers page renames it everywhere.
using TriggerPtr = std::shared_ptr<Trigger>;
using SlopeTriggerPtr = std::shared_ptr<SlopeTrigger>;

struct TriggerList {
    TriggerList();

    std::vector<TriggerPtr> builtIn;  // exactly one FreeRunTrigger; never stored
    std::vector<TriggerPtr> triggers; // stored, in the user's order
    int nextId = 1;
};

// Plain equals plain, free run equals free run, slope triggers are equal by id alone.
bool operator==(const Trigger& a, const Trigger& b);

TriggerPtr makeTrigger(TriggerType kind, int id = 0);
// Same kind and settings, fresh run-time state.
TriggerPtr copyTrigger(const Trigger& trigger);
// None for none.
TriggerPtr copyTrigger(const TriggerPtr& trigger);

// name, or "Trigger " followed by the id when the name is empty.
std::string triggerDisplayName(const SlopeTrigger& trigger);

void initTriggerList(TriggerList& list);
// The first equal element, searching builtIn before triggers; none when there is none.
TriggerPtr findTrigger(const TriggerList& list, const Trigger& trigger);
bool containsTrigger(const TriggerList& list, const Trigger& trigger);

Json triggerToJson(const Trigger& trigger);
Json triggerListToJson(const TriggerList& list);

// Reads "nextId" and the stored triggers into the list, replacing its stored triggers. An element that is not an
// object, has no known "type" or bad slope fields is skipped, and a bad "nextId" leaves the list's (each noted in
// the log); an object that is not one or a "triggers" that is not an array raises JsonReadError and leaves the
// list. nextId ends up above every stored slope id.
void readTriggerList(TriggerList& list, const Json& object, ReadLog* log = nullptr);
// A condition's trigger: none for a missing "type" or type 0; raises JsonReadError for any other fault.
TriggerPtr readTrigger(const Json& object);
// The seven stored fields of a slope trigger, all required.
void readSlopeTrigger(SlopeTrigger& trigger, const Json& object);

} // namespace sonvarex
