// The joint slot of a whole-record job: after its chains, every block of the channels it reads, at the record's
// positions.
#include "engine/record/RecordBlockWalk.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "engine/JointProbes.h"
#include "engine/analysis/JointFeed.h"
#include "engine/analysis/SignalRoute.h"
#include "engine/record/RecordPaths.h"
#include "storage/PreferencesStore.h"
#include "support/TestSupport.h"
#include "support/ToneRecords.h"

namespace sonvarex {
namespace {

// Reads the channels it is told, each along a plain route into a chain that keeps its stream.
class JointWalkJob : public RecordBlockWalk {
public:
    explicit JointWalkJob(std::vector<bool> reads) : reads(std::move(reads)) {}

    // The callback builds the routes because it needs the opened file: units and sample rate come
    // from channels() and file(). It runs before the first block is walked.
    bool start(const RecordInfo& record)
    {
        return open(resolveRecordPath(record.dataFile), record, [this] {
            std::vector<JointFeed::Route> joined;
            // Route, stream and chain are made for unread channels too, so that index j means the
            // same channel in every vector; input() is what leaves a channel out.
            for (std::size_t j = 0; j < reads.size(); ++j) {
                routes.push_back(makeSignalRoute(channels().unitText(j), file().sampleRate, file().sampleRate,
                                                 CalculusType::none, HighPassFilter::none, preferences));
                streams.push_back(std::make_shared<std::vector<double>>());
                chains.push_back(std::make_unique<testing::TapChain>(ChainKind::Vibration, streams.back()));
                chains.back()->configure(routes.back().signal, settings, preferences);
                joined.push_back({routes.back().signal, 0.0, true});
            }
            // The feed is told of all routes at once, after the loop, with positions counted from
            // frame 0. An unread channel is joined here as well and is marked absent block by
            // block.
            feed.configure(joined, file().sampleRate, 0, settings, preferences);
            return true;
        });
    }

    std::string failureCause(const AppLocalizations&) const override { return message; }

    JointFeed feed;
    // Binds to an analyzer inside feed, so feed must stay declared above it: members are
    // initialised in the order of declaration.
    testing::JointTap& tap = feed.add<testing::JointTap>();
    std::vector<std::shared_ptr<std::vector<double>>> streams;

private:
    // An empty input makes the walk skip the channel. The bounds check covers a record with more
    // channels than the job was told about.
    RoutedInput input(std::size_t channel) override
    {
        if (channel >= reads.size() || !reads[channel])
            return {};
        // Points into vectors that are filled once in start(); adding a route later could move the
        // elements under the walk.
        return {&routes[channel], chains[channel].get()};
    }
    JointFeed* joint() override { return &feed; }
    void ended(RecordJobStatus) override {}

    std::vector<bool> reads;
    std::vector<SignalRoute> routes;
    std::vector<std::unique_ptr<ProcessingChain>> chains;
    // The job's own defaults, not the shared settings, so what other tests change there cannot
    // alter the routes.
    AnalysisSettings settings;
    PreferencesStore preferences;
};

TEST(RecordBlockWalkJoint, EveryBlockOfTheReadChannelsReachesTheJointSlotAtTheSamePositions)
{
    // Has to exist before the tone record is written and until the job has read it.
    testing::TempDataFolder folder;
    testing::ToneRecordSpec spec;
    spec.channels = 3;
    spec.unit = "m/s^2";
    spec.pieces = {{1000.0, 1.0, 1.0}};
    const RecordInfoPtr record = testing::writeToneRecord(spec);
    JointWalkJob job({true, false, true});
    ASSERT_TRUE(job.start(*record));
    while (!job.finished())
        job.step();
    ASSERT_EQ(job.status, RecordJobStatus::Done) << job.message;

    // 48000 frames in blocks of 16384: the last one shorter.
    const std::int64_t counts[] = {16384, 16384, 48000 - 2 * 16384};
    // 48000 frames split into 16384 + 16384 + 15232; the short last block must arrive too, neither
    // padded nor dropped.
    ASSERT_EQ(job.tap.blocks.size(), 3u);
    EXPECT_TRUE(job.tap.sizesMatch);
    std::int64_t next = 0;
    for (std::size_t b = 0; b < 3; ++b) {
        EXPECT_EQ(job.tap.blocks[b].start, next);
        EXPECT_EQ(job.tap.blocks[b].count, counts[b]);
        EXPECT_EQ(job.tap.blocks[b].present, (std::vector<bool>{true, false, true})) << "a channel not read is left out";
        next += counts[b];
    }
    // What each read channel's chain got, at the same positions.
    for (const std::size_t j : {std::size_t{0}, std::size_t{2}})
        EXPECT_EQ(job.tap.streams[j], *job.streams[j]) << j;
}

} // namespace
} // namespace sonvarex
