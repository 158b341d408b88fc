#pragma once
// A store's list in memory and the one way it changes: an edit is made on a candidate, the candidate is
// written, and only a written candidate takes the list's place. A failed or raising write leaves the list
// (and so the file, which the atomic write did not replace) as it was.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/JsonText.h"

#include "storage/FileIo.h"

namespace sonvarex {

// Writes the candidate and, only when it was written, makes it current. What write raises passes on with
// current untouched.
template <class State, class Write>
WriteOutcome commitCandidate(State& current, State&& candidate, Write&& write)
{
    WriteOutcome outcome = write(std::as_const(candidate));
    if (outcome)
        current = std::move(candidate);
    return outcome;
}

// An entry of a catalogue's file that did not read: left out of the list, and written back by every save as
// the file held it, so that a save never drops what the user stored.
struct UnreadEntry {
    std::size_t at = 0; // its place in the file's list, from 0
    std::string name;   // the name it shows, when it shows one
    ReadCause why;      // what did not read, in both languages (english as the console says it)
    std::string text;   // its JSON text, byte for byte
};

template <class Item>
struct Catalogue {
    using Entry = std::shared_ptr<Item>;
    std::vector<Entry> entries; // file order
    std::int64_t nextId = 1;
    std::vector<UnreadEntry> unread; // by place
};

// A candidate of a catalogue: a copy of its list to change, then commit.
template <class Item>
class CatalogueEdit {
public:
    using Entry = std::shared_ptr<Item>;

    explicit CatalogueEdit(const Catalogue<Item>& current) : candidate(current) {}

    std::vector<Entry>& entries() { return candidate.entries; }
    std::int64_t& nextId() { return candidate.nextId; }

    // The entry at `at` with new values. The candidate writes them from a copy of its own; once written, the
    // stored object takes them, so whoever holds it (an input's link, an open page) sees what was saved.
    void update(std::size_t at, Item values)
    {
        auto fresh = std::make_shared<Item>(std::move(values));
        replaced.emplace_back(candidate.entries.at(at), fresh);
        candidate.entries[at] = std::move(fresh);
    }

    // write(const Catalogue<Item>&) gives the outcome of writing the candidate. Once only.
    template <class Write>
    WriteOutcome commit(Catalogue<Item>& current, Write&& write)
    {
        WriteOutcome outcome = commitCandidate(current, std::move(candidate), write);
        if (!outcome)
            return outcome;
        for (auto& [stored, fresh] : replaced) {
            // Copied, not moved: a reference into the stored object (to one of its inputs) stays valid.
            *stored = *fresh;
            std::replace(current.entries.begin(), current.entries.end(), fresh, stored);
        }
        return outcome;
    }

private:
    Catalogue<Item> candidate;
    std::vector<std::pair<Entry, Entry>> replaced; // (stored, fresh)
};

} // namespace sonvarex
