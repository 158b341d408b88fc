#pragma once
// The joint slot of a live analysis or a replay: once every input's part of a block has gone along its route to
// its chain, the analysers that read several inputs get the same positions of every input of the block. Each
// route lags the raw signal by its own latency (the calculus filters, the rate change, which differ by unit): the
// feed delays the routes that lag less to the one that lags most, so that a joint position is one moment on
// every input. The chains' own streams are left as they are.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/analysis/MultiInputAnalyzer.h"

namespace sonvarex {

class JointFeed {
public:
    // What an input's route gives the joint stream.
    struct Route {
        SignalInfo signal;    // what the input's chain analyses
        double latency = 0.0; // samples of the route's output by which it lags the raw signal
        bool passes = true;   // false: the route gives nothing (a resampler the library made no context for)
        double fullScale = 0.0; // the value the format's full scale reads in the signal's unit; 0: not known
    };

    // Registers an analyser; it is configured, fed and reset with the feed.
    template <class T, class... Args>
    T& add(Args&&... args)
    {
        auto analyzer = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *analyzer;
        analyzers.push_back(std::move(analyzer));
        return added;
    }
    // Without analysers the feed keeps nothing and every call returns at once.
    bool empty() const { return analyzers.empty(); }

    // A new run of the routes, one per input. rawRate: the rate of the frames the routes are fed; firstPosition:
    // the joint position of the first sample of the route that lags most. A route at another rate than the
    // first one that passes is not joined.
    void configure(const std::vector<Route>& routes, int rawRate, std::int64_t firstPosition,
                   const AnalysisSettings& settings, const PreferencesStore& preferences);
    // What an input's route gave for the current block; it may be nothing (a resampler holding its samples).
    void take(std::size_t input, std::span<const double> values);
    // An input left out of the current block of frames raw frames (disabled): what it held is dropped, and
    // when it comes back its samples take the positions of their moments again.
    void skip(std::size_t input, std::int64_t frames);
    // After every input's part of the block: the positions that every input taken in it holds are handed to
    // every analyser, in one block. An input that comes back later than the others reads zeros until its
    // samples begin.
    void release(const LocalDateTime& time);
    void reset();
    // Marks every analyser's next configure as the continuation of a paused replay (or not).
    void markResuming(bool resuming);

    // Per input: the samples put in front of its route's output; 0 for the route that lags most.
    std::vector<std::int64_t> delays() const;
    const JointSignals& jointSignals() const { return joint; }

private:
    struct Lane {
        std::vector<double> held; // taken, not yet handed out; its last sample lies just before end()
        std::int64_t taken = 0;   // samples the route gave since the run started
        std::int64_t skippedFrames = 0;
        std::int64_t delay = 0;
        bool inBlock = false; // taken in the current block
    };
    // The joint position after the lane's newest sample.
    std::int64_t end(const Lane& lane) const;

    std::vector<std::unique_ptr<MultiInputAnalyzer>> analyzers;
    std::vector<Lane> lanes;
    JointSignals joint;
    int rawRate = 48000;
    std::int64_t released = 0; // the joint position up to which blocks were handed out
};

} // namespace sonvarex
