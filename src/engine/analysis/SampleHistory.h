#pragma once
// The newest sample blocks of one input with their absolute sample indexes, bounded by a capacity. Blocks
// are shared between the histories of one chain, never copied into them.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "model/DateTime.h"

namespace sonvarex {

// One block of one input's samples as the chain hands it to every analyser.
using Samples = std::shared_ptr<const std::vector<double>>;

struct SampleBlock {
    Samples samples;
    std::int64_t count = 0; // samples of the block that count (at most samples->size())
    LocalDateTime time;     // when the block was taken
    std::int64_t start = 0; // absolute index of the block's first sample
};

class SampleHistory {
public:
    std::int64_t held = 0;     // samples in the held blocks
    std::int64_t capacity = 0; // samples the history aims to hold
    std::int64_t total = 0;    // samples received since the history was made; never reset
    std::deque<SampleBlock> blocks; // oldest first
    int rate = 1;

    // Keeps a new block; drops at most the oldest block when the rest still exceeds the capacity.
    void appendBlock(const Samples& samples, std::int64_t count, const LocalDateTime& time);
    // The newest n samples, newest last; zeros in front when fewer are held.
    std::vector<double> latestSamples(std::int64_t n) const;
    // The same into out, whose storage is kept: a view that reads them four times a second allocates nothing.
    void latestSamples(std::int64_t n, std::vector<double>& out) const;
    // The held part of latestSamples(n) as pieces of the blocks, oldest first, read in place: a view that reduces
    // the window copies nothing. Returns how many zeros latestSamples puts in front of them.
    std::int64_t latestPieces(std::int64_t n, std::vector<std::span<const double>>& out) const;
    // latestSamples of min(n, held).
    std::vector<double> latestWindow(std::int64_t n) const;
    // The n samples from absolute index start; positions not held are 0.
    std::vector<double> frameAt(std::int64_t start, std::int64_t n) const;
    // The same into out, whose storage is kept.
    void frameAt(std::int64_t start, std::int64_t n, std::vector<double>& out) const;
    // Drops every block and sets a new capacity and rate; total stays.
    void resetHistory(std::int64_t newCapacity, int newRate);
    // Drops every block; total stays.
    void clearHistory();
};

} // namespace sonvarex
