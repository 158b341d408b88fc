// A record file as it reaches the reader from the records folder or an import: openWav with its chunk walk,
// raw and per-channel block reads, a few playback slices of every channel, the import of the file and the
// extraction of its first frames.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/WavRecordReader.h"
#include "storage/RecordStore.h"

namespace sonvarex {
namespace {

// Runs straight after a successful openWav, because the later checks build on these facts:
// checkReads sizes its buffers by the channel count, and checkImport and checkExtraction take the
// header as the expected values.
void checkHeader(const WavRecordReader& reader, std::size_t fileSize)
{
    const std::string what = std::to_string(reader.channels) + " channels, " + std::to_string(reader.bitsPerSample) +
                             " bits, block " + std::to_string(reader.blockAlign);
    fuzz::check(reader.channels >= 1 && reader.sampleRate > 0, "a record without channels or rate", what);
    fuzz::check(reader.bitsPerSample == 8 || reader.bitsPerSample == 16 || reader.bitsPerSample == 24 ||
                    reader.bitsPerSample == 32,
                "a width the reader cannot decode", what);
    // Two channels of 24 bits, for example, must give a block of 2 * 24 / 8 = 6 bytes.
    fuzz::check(reader.blockAlign == reader.channels * reader.bitsPerSample / 8, "a block that is not a frame", what);
    // At least one byte of data is required, but not a whole frame: checkExtraction still has a
    // branch for a frame count of 0.
    fuzz::check(reader.dataSize > 0 && reader.dataOffset + reader.dataSize <= static_cast<std::int64_t>(fileSize),
                "the data chunk lies outside the file", what);
    fuzz::check(!reader.calibrations || reader.calibrations->size() == static_cast<std::size_t>(reader.channels),
                "calibrations that are not one per channel", what);
    fuzz::check(reader.inputSensitivities.empty() ||
                    reader.inputSensitivities.size() == static_cast<std::size_t>(reader.channels),
                "sensitivities that are not one per channel", what);
    fuzz::check(reader.inputSensitivities.empty() || reader.identity.has_value(), "sensitivities without an identity");
}

// Reads the same data in four ways and compares the counts with frameCount. The links may be one
// per channel or an empty list; the entry point calls this once with each.
void checkReads(WavRecordReader& reader, const std::vector<TransducerLink>& links)
{
    const std::int64_t frames = reader.frameCount();
    const auto channels = static_cast<std::size_t>(reader.channels);
    constexpr std::int64_t block = 4096;

    std::vector<std::int32_t> raw(static_cast<std::size_t>(block) * channels);
    // With 10000 frames the starts are 0, 5000, 9999, 10000 and 10007, and at most 4096, 4096, 1,
    // 0 and 0 frames may come back. With no frames the third start is -1, so a negative start is
    // tried as well.
    for (const std::int64_t start : {std::int64_t{0}, frames / 2, frames - 1, frames, frames + 7}) {
        const std::int64_t n = reader.readRawFrames(raw, start, block);
        // Only an upper bound: a raw read may return fewer frames than asked. The channel block
        // and playback checks below demand the exact count.
        fuzz::check(n >= 0 && n <= std::max<std::int64_t>(0, std::min(block, frames - start)),
                    "raw frames past the end of the data", std::to_string(n) + " from " + std::to_string(start));
    }

    // A few channels are enough: they all go through the same decode.
    std::vector<double> values(static_cast<std::size_t>(block));
    for (int c = 0; c < std::min(reader.channels, 4); ++c) {
        const std::int64_t n = reader.readChannelBlock(c, values, 0, block, links);
        fuzz::check(n == std::min(block, frames), "a channel block of another length", std::to_string(n));
        for (std::int64_t i = 0; i < n; ++i)
            fuzz::check(std::isfinite(values[static_cast<std::size_t>(i)]), "a value that is not finite");
    }
    // Channels count from 0, so the channel count itself is the first index that does not exist.
    // It must give no values and not read beyond the frame.
    fuzz::check(reader.readChannelBlock(reader.channels, values, 0, block, links) == 0, "a channel past the last");

    // Playback slices: one buffer per channel, so only for a modest channel count.
    if (channels > 64)
        return;
    constexpr std::int64_t slice = 1500;
    std::vector<std::vector<double>> buffers(channels, std::vector<double>(static_cast<std::size_t>(slice)));
    std::int64_t position = 0;
    // At most three slices. A file of 4000 frames gives 1500, 1500 and 1000; one of 2000 frames
    // gives 1500 and 500, and then the position 3000 ends the loop.
    for (int step = 0; step < 3 && position < frames; ++step) {
        const std::int64_t n = reader.readAllChannels(buffers, position, slice, links);
        fuzz::check(n == std::min(slice, frames - position), "a playback slice of another length", std::to_string(n));
        position += slice;
    }

    // The extremes of runs of frames: only runs the data holds whole, each extreme inside its run.
    const std::vector<std::int64_t> ends = {std::max<std::int64_t>(1, frames / 3), frames / 2 + 1, frames + 5};
    std::vector<std::vector<WavRecordReader::RunExtremes>> runs(channels);
    const std::int64_t read = reader.readRunExtremes(ends, 0, links, runs);
    fuzz::check(read >= 0 && read <= frames, "run extremes past the end of the data", std::to_string(read));
    for (const auto& list : runs) {
        fuzz::check(list.size() <= ends.size(), "more run extremes than runs", std::to_string(list.size()));
        // Where the current run starts. The end of one run is the start of the next, so the lowest
        // and highest positions are counted from the start of the read and not from the start of
        // their run.
        std::int64_t from = 0;
        for (std::size_t r = 0; r < list.size() && r < ends.size(); ++r) {
            const WavRecordReader::RunExtremes& e = list[r];
            fuzz::check(ends[r] <= frames, "the extremes of a run past the data", std::to_string(ends[r]));
            fuzz::check(e.lowest >= from && e.lowest < ends[r] && e.highest >= from && e.highest < ends[r],
                        "an extreme outside its run", std::to_string(r));
            // Equal extremes pass, as they must for a run of a single frame.
            fuzz::check(!(e.maximum < e.minimum), "a run whose maximum is below its minimum", std::to_string(r));
            from = ends[r];
        }
    }
}

// An import never throws on what a file holds; a record file becomes a record with its facts.
void checkImport(const std::filesystem::path& file, const WavRecordReader* reader)
{
    // A null reader stands for a file that openWav rejected: the import must then return null and
    // leave the new store empty. Otherwise the reader supplies the channels and the rate that the
    // record must have.
    RecordStore store;
    const RecordInfoPtr record = importWavFile(store, file);
    if (reader == nullptr) {
        fuzz::check(record == nullptr && store.heldRecords().empty(), "a file that is no record was imported");
        return;
    }
    fuzz::check(record != nullptr, "a record file was not imported");
    fuzz::check(record->chs == reader->channels && record->freq == reader->sampleRate,
                "the imported record has other channels or rate");
    // No links at all is accepted; otherwise their number must equal that of the sensitivities or
    // that of the channels.
    fuzz::check(record->transducers.empty() || record->transducers.size() == record->vudorarovs.size() ||
                    record->transducers.size() == static_cast<std::size_t>(reader->channels),
                "the imported links match neither the channels nor the sensitivities");
}

// The first frames cut into a new file read back as the same frames.
void checkExtraction(const std::filesystem::path& file, const WavRecordReader& source)
{
    // A hundred frames at most keep each run short while still passing through the whole path of
    // cutting, writing and reading again.
    const std::int64_t frames = std::min<std::int64_t>(source.frameCount(), 100);
    const std::filesystem::path cut = fuzz::dataFile("cut.wav");
    WavRecordReader reader;
    bool result = false;
    // With no frames in the source one frame is still asked for, so the call must report failure.
    // The result starts as false and is read right after the call, so a callback that has not run
    // by then counts as a failure too.
    extractRange(reader, file, cut, 0, std::max<std::int64_t>(frames, 1), {}, [&](bool ok) { result = ok; });
    if (frames == 0) {
        fuzz::check(!result && !std::filesystem::exists(cut), "an extraction of no frame left a file");
        return;
    }
    fuzz::check(result, "the extraction of a record file failed");
    WavRecordReader back;
    fuzz::check(back.openWav(cut), "the extracted file is not a record");
    fuzz::check(back.frameCount() == frames && back.channels == source.channels &&
                    back.bitsPerSample == source.bitsPerSample && back.sampleRate == source.sampleRate,
                "the extracted file has another shape");
    // Only the presence of calibrations is compared here, not their values.
    fuzz::check(back.calibrations.has_value() == source.calibrations.has_value(),
                "the extraction lost or made up calibrations");
    fuzz::check(back.descriptor == source.descriptor, "the extraction changed the descriptor",
                "'" + source.descriptor + "' became '" + back.descriptor + "'");
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        fuzz::startInput();
        fuzz::writeDataFile("input.wav", fuzz::inputText(data, size));
        WavRecordReader reader;
        const std::filesystem::path file = fuzz::dataFile("input.wav");
        if (!reader.openWav(file)) {
            // A rejected file must leave nothing behind in the reader, so that a caller cannot
            // take header values from a file that was refused.
            fuzz::check(!reader.isOpen() && reader.channels == 0 && reader.frameCount() == 0,
                        "a rejected file left the reader open or filled");
            checkImport(file, nullptr);
            return;
        }
        checkHeader(reader, size);
        // As playback passes them: the record's links (from the file's own calibrations), or none at all.
        checkReads(reader, reader.calibrations.value_or(std::vector<TransducerLink>{}));
        checkReads(reader, {});
        // The record file is closed before it is imported and cut. The checks below still use this
        // reader's channels, rate and frame count, so closing must keep those while it stops the
        // reads.
        reader.closeWav();
        std::vector<std::int32_t> raw(8);
        fuzz::check(reader.readRawFrames(raw, 0, 1) == 0, "a closed reader still reads");
        checkImport(file, &reader);
        checkExtraction(file, reader);
    });
}
