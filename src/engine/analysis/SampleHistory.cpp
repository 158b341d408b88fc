#include "engine/analysis/SampleHistory.h"

#include <algorithm>

namespace sonvarex {

void SampleHistory::appendBlock(const Samples& samples, std::int64_t count, const LocalDateTime& time)
{
    const auto available = samples ? static_cast<std::int64_t>(samples->size()) : 0;
    count = std::clamp<std::int64_t>(count, 0, available);
    blocks.push_back(SampleBlock{samples, count, time, total});
    total += count;
    held += count;
    if (blocks.size() > 1 && held - blocks.front().count > capacity) {
        held -= blocks.front().count;
        blocks.pop_front();
    }
}

std::vector<double> SampleHistory::latestSamples(std::int64_t n) const
{
    std::vector<double> out;
    latestSamples(n, out);
    return out;
}

void SampleHistory::latestSamples(std::int64_t n, std::vector<double>& out) const
{
    n = std::max<std::int64_t>(n, 0);
    out.resize(static_cast<std::size_t>(n));
    std::int64_t position = n;
    for (auto block = blocks.rbegin(); block != blocks.rend() && position > 0; ++block) {
        const std::int64_t take = std::min(block->count, position);
        const auto& data = *block->samples;
        std::copy(data.begin() + (block->count - take), data.begin() + block->count,
                  out.begin() + (position - take));
        position -= take;
    }
    std::fill(out.begin(), out.begin() + position, 0.0);
}

std::int64_t SampleHistory::latestPieces(std::int64_t n, std::vector<std::span<const double>>& out) const
{
    out.clear();
    std::int64_t position = std::max<std::int64_t>(n, 0);
    for (auto block = blocks.rbegin(); block != blocks.rend() && position > 0; ++block) {
        const std::int64_t take = std::min(block->count, position);
        if (take > 0)
            out.push_back(std::span<const double>(*block->samples)
                              .subspan(static_cast<std::size_t>(block->count - take), static_cast<std::size_t>(take)));
        position -= take;
    }
    std::reverse(out.begin(), out.end());
    return position;
}

std::vector<double> SampleHistory::latestWindow(std::int64_t n) const
{
    return latestSamples(std::min(n, held));
}

std::vector<double> SampleHistory::frameAt(std::int64_t start, std::int64_t n) const
{
    std::vector<double> out;
    frameAt(start, n, out);
    return out;
}

void SampleHistory::frameAt(std::int64_t start, std::int64_t n, std::vector<double>& out) const
{
    n = std::max<std::int64_t>(n, 0);
    out.resize(static_cast<std::size_t>(n));
    const std::int64_t end = start + n;
    // Blocks lie in order: what they leave of the frame is zeroed once, not the whole frame before the copies.
    std::int64_t filled = start;
    for (const auto& block : blocks) {
        const std::int64_t from = std::max(start, block.start);
        const std::int64_t to = std::min(end, block.start + block.count);
        if (from >= to)
            continue;
        if (from > filled)
            std::fill(out.begin() + (filled - start), out.begin() + (from - start), 0.0);
        const auto& data = *block.samples;
        std::copy(data.begin() + (from - block.start), data.begin() + (to - block.start), out.begin() + (from - start));
        filled = std::max(filled, to);
    }
    std::fill(out.begin() + (filled - start), out.end(), 0.0);
}

void SampleHistory::resetHistory(std::int64_t newCapacity, int newRate)
{
    capacity = newCapacity;
    rate = newRate;
    clearHistory();
}

void SampleHistory::clearHistory()
{
    blocks.clear();
    held = 0;
}

} // namespace sonvarex
