#pragma once
// The live spectrogram's columns as a ring of a fixed number of slots: column a (a count of column widths from
// the time origin) lies in slot a mod capacity, so that the window moving on by a column rewrites one slot of
// the grid instead of shifting all of it. The window holds the capacity's newest columns.

#include <cstdint>
#include <optional>

namespace sonvarex::ui {

class SpectrogramColumnRing {
public:
    // Absolute columns first ... last, both included.
    struct Columns {
        std::int64_t first = 0;
        std::int64_t last = 0;
        bool operator==(const Columns&) const = default;
    };

    // capacity: at least 1. The ring starts empty.
    explicit SpectrogramColumnRing(int capacity = 1);

    int capacity() const { return capacity_; }
    // The slot of a column, before the origin too.
    int slotOf(std::int64_t column) const;

    // The newest column the window holds; none while it is empty.
    std::optional<std::int64_t> newest() const { return newest_; }
    // The window's oldest column, capacity - 1 before the newest, once it holds one.
    std::int64_t oldest() const;
    // The slot of the window's offset-th column, oldest first; the offset itself while it is empty.
    int slotAt(std::int64_t offset) const;

    // Moves the window on to end with column last, when that is past its newest (or it is empty): the columns
    // it moves onto, oldest first, whose slots held columns now gone and must be emptied by the caller; at most
    // the capacity of them. None when last is no newer.
    std::optional<Columns> advanceTo(std::int64_t last);
    // Empty again, the capacity kept.
    void clear() { newest_.reset(); }

private:
    int capacity_;
    std::optional<std::int64_t> newest_;
};

} // namespace sonvarex::ui
