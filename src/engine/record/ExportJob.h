#pragma once
// Exports a stored record: reads its WAV file block by block into an exporter, a step at a time so that a
// progress dialog can drive it, or all at once. A CSV export reads its blocks (and, for an exporter that makes
// its text apart, formats them) on worker threads and writes them in order on a thread of its own; a step only
// waits for the next block written. A UFF export reads ahead on a worker and writes channel after channel in
// its steps, as the native writer takes them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/OrderedBlocks.h"
#include "engine/SteppedJob.h"
#include "engine/record/RecordChannels.h"
#include "engine/record/RecordExport.h"
#include "engine/record/WavRecordReader.h"
#include "model/AppLocalizations.h"

namespace sonvarex {

class WavRecordReader;

// "cancelled" and "failed" are outcomes of their own: a cancelled or failed export leaves no file behind.
enum class ExportStatus { Done, Cancelled, Failed };

struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    std::filesystem::path path; // the output; empty unless done
    std::string message;        // why it failed, for the console
    WavRefusal refusal;         // why the record's file did not open, when it did not
    int errorNumber = 0;        // the system's cause of another failure, when it has one
};

// Why an export failed, in the page's language: the record file's reason, the system's cause, else the message.
std::string exportFailureCause(const AppLocalizations& localizations, const ExportResult& result);

// "done", "cancelled", "failed".
std::string exportStatusText(ExportStatus status);

// The record's path with a final ".wav" (in any case) replaced by ".csv" or ".uff"; the extension appended
// when the name has no ".wav" to replace.
std::filesystem::path exportOutputPath(const std::filesystem::path& wavPath, bool isUff);

class ExportJob : public SteppedJob {
public:
    explicit ExportJob(bool isUff);
    ~ExportJob() override;
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // Opens the WAV file and the output and hands the record to the exporter, which must outlive the job.
    // False when the export cannot start (result() says why; nothing is left behind).
    bool start(const std::filesystem::path& wavPath, const std::filesystem::path& outPath, const RecordInfo& record,
               RecordExporter& exporter);
    // One block (or one channel's begin and end, for a channel without frames); returns the progress. After the
    // last block, a cancel (running cleared) or a failure, the job has finished and step does nothing more.
    double step() override;
    void cancel() override { running = false; }
    double progress() const override { return progress_; }
    bool worksApart() const override { return !isUff; }
    // Running until start and while its blocks go on; then the result's status.
    JobStatus outcome() const override;
    // As exportFailureCause tells the result.
    std::string failureCause(const AppLocalizations& localizations) const override;
    const ExportResult& result() const { return result_; }

    const bool isUff;
    bool running = false; // set by start; cleared by the caller to cancel

    static constexpr std::int64_t blockFrames = 16384;

private:
    struct ExportBlock {
        std::vector<std::vector<double>> lists; // per channel
        std::string text;                       // the rows, when the exporter makes them apart
    };

    void finish(ExportStatus status, std::string message = {}, int errorNumber = 0);
    void stepCsv();
    void readExportBlock(ExportBlock& block, std::int64_t index, std::size_t worker);
    void writeUffBlock();
    void readUffBlock(ExportBlock& block, std::int64_t index);
    // The read block of a UFF export's channel-major index, the step's until it releases it.
    const std::vector<std::vector<double>>& uffBlock(std::int64_t index);

    std::unique_ptr<WavRecordReader> reader;
    RecordExporter* exporter = nullptr;
    // Per worker its own handle on the file (UFF: one) and, for a CSV exporter that has one, its own rows' text.
    std::vector<std::unique_ptr<WavRecordReader>> readers;
    std::vector<std::unique_ptr<RecordExporter::BlockText>> texts;
    std::unique_ptr<OrderedBlocks<ExportBlock>> pool; // from the first step on
    std::int64_t blocks = 0;
    std::filesystem::path output;
    RecordChannels source;
    std::int64_t frames = 0;
    std::int64_t done = 0;
    int channels = 0;
    int channel = 0;          // UFF: the channel being written
    bool channelOpen = false; // UFF: begun, not yet ended
    bool finished_ = false;
    double progress_ = 0.0;
    ExportResult result_;
};

// The whole export in one call: start, then steps until it has finished.
ExportResult runExport(ExportJob& job, const std::filesystem::path& wavPath, const std::filesystem::path& outPath,
                       const RecordInfo& record, RecordExporter& exporter);

} // namespace sonvarex
