// The analysis of a stored record as the review page opens it: a record file from the records folder with the
// rate and channel count its listing gives (a damaged records.json may give any), configured, started and
// played for two ticks. Whatever the header and the listing say, the analysis is refused before it sizes
// anything or runs with bounded work.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "engine/ManualScheduler.h"
#include "engine/analysis/ProcessingChain.h"
#include "engine/record/RecordAnalysis.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordReader.h"

namespace sonvarex {
namespace {

// A chain without analysers, for the channels past the first two: their samples still pass through the
// replay, and the work per input stays small.
class QuietChain : public ProcessingChain {
public:
    QuietChain() : ProcessingChain(ChainKind::Vibration) {}
};

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        fuzz::startInput();
        FuzzedDataProvider input(data, size);
        const ChainKind kind = input.ConsumeBool() ? ChainKind::Vibration : ChainKind::Acoustic;
        const bool listedOwnShape = input.ConsumeBool();
        const auto listedRate = input.ConsumeIntegral<std::int32_t>();
        const auto listedChannels = input.ConsumeIntegral<std::int32_t>();
        const std::string file = input.ConsumeRemainingBytesAsString();

        std::filesystem::create_directories(recordsFolder());
        fuzz::writeDataFile("records/input.wav", file);
        WavRecordReader reader;
        const bool opens = reader.openWav(resolveRecordPath("input.wav"));
        fuzz::check(opens == (reader.refusal().problem == WavProblem::none), "an open that disagrees with its reason");
        fuzz::check(!opens || (reader.sampleRate >= minRecordSampleRate && reader.sampleRate <= maxRecordSampleRate &&
                               reader.channels >= 1 && reader.channels <= maxRecordChannels),
                    "a record file outside the analysis range", std::to_string(reader.sampleRate));
        RecordInfoPtr record = opens ? recordInfoOfFile(reader, "Run", LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0},
                                                        LocalDateTime{2024, 3, 5, 7, 8, 10, 0, 0}, "input.wav")
                                     : std::make_shared<RecordInfo>();
        reader.closeWav();
        record->dataFile = "input.wav";
        if (!opens || !listedOwnShape) {
            record->freq = listedRate;
            record->chs = listedChannels;
        }
        const bool shapeRefused = recordShapeRefusal(record->freq, record->chs).has_value();
        fuzz::check(recordFileRefusal(*record).has_value() == (shapeRefused || !opens),
                    "the page's check disagrees with the file and the listing");

        ManualScheduler scheduler;
        int made = 0;
        std::unique_ptr<RecordAnalysis> analysis;
        try {
            analysis = std::make_unique<RecordAnalysis>(record, 0, -1, kind, scheduler, [&made](ChainKind k) {
                return made++ < 2 ? makeProcessingChain(k) : std::make_unique<QuietChain>();
            });
        } catch (const std::invalid_argument&) {
            fuzz::check(shapeRefused, "a record in range was refused",
                        std::to_string(record->freq) + " Hz, " + std::to_string(record->chs) + " channels");
            fuzz::check(made == 0, "a refused record made chains first");
            return;
        }
        fuzz::check(!shapeRefused, "a record out of range was analysed",
                    std::to_string(record->freq) + " Hz, " + std::to_string(record->chs) + " channels");
        analysis->clock = [&scheduler] { return std::chrono::steady_clock::time_point(scheduler.now()); };
        analysis->configureRecordAnalysis();
        const bool started = analysis->startPlayback();
        fuzz::check(started == opens, "the replay started on a file that is no record, or not on one");
        if (!started)
            return;
        for (int tick = 0; tick < 2 && analysis->running; ++tick)
            scheduler.advance(RecordAnalysis::tickPeriod);
        fuzz::check(analysis->currentFrame >= 0 && (analysis->currentFrame <= analysis->endFrame || !analysis->running),
                    "the replay ran past its end");
        analysis->stopPlayback();
    });
}
