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
    std::vector<double> out(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0);
    std::int64_t position = n;
    for (auto block = blocks.rbegin(); block != blocks.rend() && position > 0; ++block) {
        const std::int64_t take = std::min(block->count, position);
        const auto& data = *block->samples;
        std::copy(data.begin() + (block->count - take), data.begin() + block->count,
                  out.begin() + (position - take));
        position -= take;
    }
    return out;
}

std::vector<double> SampleHistory::latestWindow(std::int64_t n) const
{
    return latestSamples(std::min(n, held));
}

std::vector<double> SampleHistory::frameAt(std::int64_t start, std::int64_t n) const
{
    std::vector<double> out(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0);
    const std::int64_t end = start + n;
    for (const auto& block : blocks) {
        const std::int64_t from = std::max(start, block.start);
        const std::int64_t to = std::min(end, block.start + block.count);
        if (from >= to)
            continue;
        const auto& data = *block.samples;
        std::copy(data.begin() + (from - block.start), data.begin() + (to - block.start), out.begin() + (from - start));
    }
    return out;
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
