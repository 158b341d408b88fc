/*
 * Puts several inputs' sample streams on one timeline and hands equal stretches of them to the
 * registered analysers. configure gives each input a lane with a fixed delay. Then, for each
 * block, an input's samples go in through take, or its absence through skip, and release comes
 * last, because it cuts the block at the shortest lane that was taken. A lane's position is
 * computed from its running counts, so samples can be dropped from its queue without shifting the
 * ones that follow.
 */
#include "engine/analysis/JointFeed.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonvarex {

void JointFeed::configure(const std::vector<Route>& routes, int givenRawRate, std::int64_t firstPosition,
                          const AnalysisSettings& settings, const PreferencesStore& preferences)
{
    if (empty())
        return;
    joint = JointSignals{};
    joint.firstPosition = firstPosition;
    const auto rated = std::find_if(routes.begin(), routes.end(), [](const Route& r) { return r.passes; });
    joint.sampleRate = rated != routes.end() ? rated->signal.sampleRate : givenRawRate;
    // Kept at 1 or more because end() divides by it.
    rawRate = std::max(1, givenRawRate > 0 ? givenRawRate : joint.sampleRate);
    double longest = 0.0;
    for (const Route& route : routes) {
        const bool joined = route.passes && route.signal.sampleRate == joint.sampleRate;
        joint.inputs.push_back(route.signal);
        joint.joined.push_back(joined);
        joint.fullScales.push_back(route.fullScale);
        if (joined)
            longest = std::max(longest, route.latency);
    }
    // With latencies of 100.4 and 20 samples the second lane gets a delay of 80, and the first
    // gets 0. Routes that are not joined keep 0.
    lanes.assign(routes.size(), Lane{});
    for (std::size_t j = 0; j < routes.size(); ++j)
        if (joint.joined[j])
            // To the sample: what is left is under half a sample.
            lanes[j].delay = std::llround(longest - routes[j].latency);
    released = firstPosition;
    for (auto& analyzer : analyzers)
        analyzer->configure(joint, settings, preferences);
}

std::int64_t JointFeed::end(const Lane& lane) const
{
    // The running total is scaled, not each skip, so the truncation never adds up: 4800 raw frames
    // at 48000 Hz are 800 positions at 8000 Hz.
    const std::int64_t skipped = lane.skippedFrames * joint.sampleRate / rawRate;
    return joint.firstPosition + lane.delay + lane.taken + skipped;
}

void JointFeed::take(std::size_t input, std::span<const double> values)
{
    if (empty() || input >= lanes.size() || !joint.joined[input])
        return;
    Lane& lane = lanes[input];
    lane.held.insert(lane.held.end(), values.begin(), values.end());
    lane.taken += static_cast<std::int64_t>(values.size());
    // Set even when no values came: such a lane then holds the whole block back at its own end.
    lane.inBlock = true;
}

void JointFeed::skip(std::size_t input, std::int64_t frames)
{
    if (empty() || input >= lanes.size())
        return;
    Lane& lane = lanes[input];
    // taken still counts the dropped samples, so the lane's end does not move back.
    lane.held.clear();
    lane.skippedFrames += std::max<std::int64_t>(0, frames);
    lane.inBlock = false;
}

void JointFeed::release(const LocalDateTime& time)
{
    if (empty())
        return;
    std::int64_t upTo = std::numeric_limits<std::int64_t>::max();
    bool any = false;
    for (Lane& lane : lanes) {
        if (!lane.inBlock)
            continue;
        any = true;
        // Line the lane up at the released position: what lies before it is past, a gap before its first
        // sample reads zeros (the route's own delay at the start of a run, or an input that came back).
        const std::int64_t laneEnd = end(lane);
        // With a delay of 80 and a first 512 samples, the end is 592 and the first sample lies at
        // 80, so 80 zeros go in front when released is 0.
        const std::int64_t first = laneEnd - static_cast<std::int64_t>(lane.held.size());
        if (first < released) {
            const auto past = static_cast<std::size_t>(std::min<std::int64_t>(
                released - first, static_cast<std::int64_t>(lane.held.size())));
            lane.held.erase(lane.held.begin(), lane.held.begin() + static_cast<std::ptrdiff_t>(past));
        } else if (first > released) {
            lane.held.insert(lane.held.begin(), static_cast<std::size_t>(first - released), 0.0);
        }
        upTo = std::min(upTo, laneEnd);
    }
    // The shortest lane has nothing new; the others keep their samples for a later block.
    if (!any || upTo <= released) {
        for (Lane& lane : lanes)
            lane.inBlock = false;
        return;
    }
    JointBlock block;
    block.start = released;
    block.count = upTo - released;
    block.time = time;
    block.inputs.resize(lanes.size());
    const auto count = static_cast<std::ptrdiff_t>(block.count);
    for (std::size_t j = 0; j < lanes.size(); ++j) {
        Lane& lane = lanes[j];
        if (!lane.inBlock)
            continue;
        // Every taken lane now starts at released and reaches at least upTo, so count samples are
        // there; any surplus stays queued.
        block.inputs[j] = std::make_shared<const std::vector<double>>(lane.held.begin(), lane.held.begin() + count);
        lane.held.erase(lane.held.begin(), lane.held.begin() + count);
        lane.inBlock = false;
    }
    released = upTo;
    for (auto& analyzer : analyzers)
        analyzer->push(block);
}

void JointFeed::reset()
{
    if (empty())
        return;
    // The counts, delays and released position stand; only configure starts them afresh.
    for (Lane& lane : lanes)
        lane.held.clear();
    for (auto& analyzer : analyzers)
        analyzer->reset();
}

void JointFeed::markResuming(bool resuming)
{
    for (auto& analyzer : analyzers)
        analyzer->resuming = resuming;
}

std::vector<std::int64_t> JointFeed::delays() const
{
    std::vector<std::int64_t> result;
    for (const Lane& lane : lanes)
        result.push_back(lane.delay);
    return result;
}

} // namespace sonvarex
