#include "engine/record/RecordBlockWalk.h"

#include <algorithm>
#include <exception>
#include <span>

#include "engine/analysis/JointFeed.h"
#include "engine/analysis/SignalRoute.h"

namespace sonvarex {

RecordBlockWalk::~RecordBlockWalk() = default;

bool RecordBlockWalk::open(const std::filesystem::path& wavPath, const RecordInfo& record,
                           const std::function<bool()>& ready)
{
    running = false;
    progress_ = 0.0;
    refusal = {};
    message.clear();
    status = RecordJobStatus::Running;
    reader = std::make_unique<WavRecordReader>();
    if (!reader->openWav(wavPath)) {
        refusal = reader->refusal();
        const std::u8string path = wavPath.u8string();
        end(RecordJobStatus::Failed, "Cannot read the record \"" + std::string(path.begin(), path.end()) + "\".");
        return false;
    }
    channels_ = RecordChannels(record.transducers);
    channels_.take(*reader);
    frames_ = reader->frameCount();
    bool reads = false;
    try {
        reads = ready();
    } catch (const std::exception& e) {
        end(RecordJobStatus::Failed, e.what());
        return false;
    }
    block.assign(static_cast<std::size_t>(reader->channels),
                 std::vector<double>(static_cast<std::size_t>(std::min(blockFrames, frames_))));
    done = 0;
    running = true;
    if (frames_ == 0 || !reads)
        end(RecordJobStatus::Done);
    return true;
}

double RecordBlockWalk::step()
{
    if (finished())
        return progress_;
    if (!running) {
        end(RecordJobStatus::Cancelled);
        return progress_;
    }
    try {
        const std::int64_t count = channels_.read(*reader, block, done, std::min(blockFrames, frames_ - done));
        if (count <= 0) {
            refusal = WavRefusal{WavProblem::truncated, 0, {}, 0};
            end(RecordJobStatus::Failed, "The record's file ended before its frames did.");
            return progress_;
        }
        JointFeed* const meeting = joint();
        const bool joins = meeting && !meeting->empty();
        std::vector<double> routed;
        for (std::size_t j = 0; j < block.size(); ++j) {
            const RoutedInput to = input(j);
            if (!to.chain)
                continue;
            const std::span<const double> values(block[j].data(), static_cast<std::size_t>(count));
            routed.clear();
            pushRouted(to.route->resampler.get(), to.route->converter ? &*to.route->converter : nullptr, values,
                       *to.chain, {}, joins ? &routed : nullptr);
            if (joins)
                meeting->take(j, routed);
        }
        if (joins)
            meeting->release({});
        done += count;
    } catch (const std::exception& e) {
        end(RecordJobStatus::Failed, e.what());
        return progress_;
    }
    progress_ = static_cast<double>(done) / static_cast<double>(frames_);
    if (done >= frames_)
        end(RecordJobStatus::Done);
    return progress_;
}

std::int64_t RecordBlockWalk::blockValues() const
{
    std::int64_t values = 0;
    for (const auto& buffer : block)
        values += static_cast<std::int64_t>(buffer.capacity());
    return values;
}

void RecordBlockWalk::end(RecordJobStatus outcome, std::string why)
{
    status = outcome;
    running = false;
    message = std::move(why);
    if (reader) {
        reader->closeWav();
        reader.reset();
    }
    block.clear();
    if (outcome == RecordJobStatus::Done)
        progress_ = 1.0;
    ended(outcome);
}

} // namespace sonvarex
