/*
 * Gives a record file's channel values by one of two paths. Before take, or when the taken file
 * has a non-empty calibration chunk, calls go to the reader with the links; otherwise raw frames
 * are read and decoded here with one sensitivity per channel. take chooses the path and fills the
 * state the const methods share, and they all test the same condition, so unit, full scale and
 * values of a channel agree. The reader comes in with each call and is not remembered, so it has
 * to be the file given to take.
 */
#include "engine/record/RecordChannels.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/analysis/AnalysisCaptions.h"
#include "engine/analysis/SampleDecoder.h"
#include "engine/record/WavRecordReader.h"

namespace sonvarex {

// The parameter hides the member and has been moved from by the time links is set, hence this->.
// It also needs recordLinks declared before links in the class.
RecordChannels::RecordChannels(std::vector<TransducerLink> recordLinks)
    : recordLinks(std::move(recordLinks)), links(this->recordLinks)
{}

// Links match by position and the list wins. With 2 links in the list and 4 in the chunk, the
// result is the list's 0 and 1, then the chunk's 2 and 3.
std::vector<TransducerLink> recordLinksWithFile(const std::vector<TransducerLink>& recordLinks,
                                                const WavRecordReader& file)
{
    std::vector<TransducerLink> links = recordLinks;
    if (file.calibrations)
        for (std::size_t j = links.size(); j < file.calibrations->size(); ++j)
            links.push_back((*file.calibrations)[j]);
    return links;
}

void RecordChannels::take(const WavRecordReader& file)
{
    taken = true;
    // An empty chunk counts as no calibration, so such a file takes the decoding path.
    calibrated = file.calibrations && !file.calibrations->empty();
    format = sampleFormatOfBits(file.bitsPerSample).value_or(SampleFormat::PCM16);
    // Built from recordLinks rather than links, so taking a second file keeps nothing the first
    // one added.
    links = recordLinksWithFile(recordLinks, file);
    sensitivities.clear();
    gainCorrection = false;
    if (calibrated)
        return;
    // The file's sensitivities are used only with exactly one per channel; any other count puts
    // every channel on full scale.
    if (file.inputSensitivities.size() == static_cast<std::size_t>(file.channels)) {
        // Gain-corrected as the live samples of a sensor or conditioner are.
        for (const DigitalSensitivity& sensitivity : file.inputSensitivities)
            sensitivities.push_back(InputSensitivity{sensitivity, std::nullopt});
        gainCorrection = file.identity.has_value();
    } else {
        // A negative channel count would become a huge size when cast, hence the max with 0.
        sensitivities.assign(static_cast<std::size_t>(std::max(file.channels, 0)),
                             InputSensitivity{fullScaleSensitivity(), std::nullopt});
    }
}

std::string RecordChannels::unitText(std::size_t channel) const
{
    if (!taken || calibrated)
        return channel < links.size() ? linkUnitText(links[channel]) : "";
    return channel < sensitivities.size() ? sensitivities[channel].vudorarov.unit : "";
}

std::optional<DigitalSensitivity> RecordChannels::sensitivity(std::size_t channel) const
{
    if (taken && !calibrated) {
        if (channel >= sensitivities.size())
            return std::nullopt;
        return sensitivities[channel].vudorarov;
    }
    if (channel >= links.size())
        return std::nullopt;
    const TransducerLink& link = links[channel];
    // Truncation goes toward zero, so 1234.9 gives 1234. The test below is negated so that NaN,
    // for which every comparison is false, is refused too: casting it or an out-of-range double to
    // int64 is undefined.
    const double counts = std::trunc(link.transducer ? link.transducer->sensitivity : link.sens);
    // 2^63 itself does not fit.
    if (!(std::fabs(counts) < 9223372036854775808.0))
        return std::nullopt;
    return DigitalSensitivity{static_cast<std::int64_t>(counts), 1.0, linkUnitText(link), nullptr};
}

std::int64_t RecordChannels::read(WavRecordReader& file, std::span<std::vector<double>> buffers,
                                  std::int64_t startFrame, std::int64_t count) const
{
    if (!taken || calibrated)
        return file.readAllChannels(buffers, startFrame, count, links);
    const auto chs = static_cast<std::int64_t>(buffers.size());
    // decode indexes sensitivities without a check, so the counts must agree before any frame is
    // read.
    if (file.channels != chs || sensitivities.size() != buffers.size())
        return 0;
    // decode copies into each buffer without looking at its size. Buffers of 1000 and 800 values
    // cut a count of 900 to 800.
    for (const auto& buffer : buffers)
        count = std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size()));
    if (count <= 0)
        return 0;
    std::vector<std::int32_t> raw(static_cast<std::size_t>(count * chs));
    // Fewer than count frames come back at the end of the data, so n, not count, is decoded and
    // returned.
    const std::int64_t n = file.readRawFrames(raw, startFrame, count);
    for (std::size_t j = 0; j < buffers.size(); ++j)
        decode(file, raw, n, j, buffers[j]);
    return n;
}

double RecordChannels::fullScaleValue(const WavRecordReader& file, std::size_t channel) const
{
    if (channel >= static_cast<std::size_t>(std::max(file.channels, 0)))
        return 0.0;
    if (!taken || calibrated)
        return file.fullScaleValue(static_cast<int>(channel), links);
    if (channel >= sensitivities.size())
        return 0.0;
    // Set up with the same fields as in decode, so the result is on the scale of the values read
    // gives.
    SampleDecoder decoder;
    decoder.gainCorrection = gainCorrection;
    decoder.rate = file.sampleRate;
    decoder.format = format;
    decoder.sensitivity = &sensitivities[channel];
    // Qualified because the member of the same name hides the free function.
    return sonvarex::fullScaleValue(decoder);
}

bool RecordChannels::readsRunExtremes(const WavRecordReader& file) const
{
    // Only the link path can reduce runs in the reader; a file decoded here answers false.
    return (!taken || calibrated) && file.runExtremesExact(links);
}

std::int64_t RecordChannels::readRunExtremes(WavRecordReader& file, std::span<const std::int64_t> ends,
                                             std::int64_t startFrame,
                                             std::span<std::vector<WavRecordReader::RunExtremes>> out) const
{
    if (!readsRunExtremes(file))
        return 0;
    return file.readRunExtremes(ends, startFrame, links, out);
}

std::int64_t RecordChannels::readChannel(WavRecordReader& file, int channel, std::span<double> out,
                                         std::int64_t startFrame, std::int64_t count) const
{
    if (channel < 0 || channel >= file.channels)
        return 0;
    if (!taken || calibrated)
        return file.readChannelBlock(channel, out, startFrame, count, links);
    if (sensitivities.size() != static_cast<std::size_t>(file.channels))
        return 0;
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(out.size()));
    if (count <= 0)
        return 0;
    // Frames are interleaved, so even one channel needs room for all of them: 800 frames of 2
    // channels take 1600 values.
    std::vector<std::int32_t> raw(static_cast<std::size_t>(count * file.channels));
    const std::int64_t n = file.readRawFrames(raw, startFrame, count);
    decode(file, raw, n, static_cast<std::size_t>(channel), out);
    return n;
}

// Callers must have checked channel against sensitivities and cut frames to the size of out;
// neither is tested here.
void RecordChannels::decode(const WavRecordReader& file, const std::vector<std::int32_t>& raw, std::int64_t frames,
                            std::size_t channel, std::span<double> out) const
{
    SampleDecoder decoder;
    decoder.gainCorrection = gainCorrection;
    decoder.rate = file.sampleRate;
    decoder.format = format;
    decoder.sensitivity = &sensitivities[channel];
    const std::vector<double> values =
        decodeSamples(decoder, raw, file.channels, frames, static_cast<std::int64_t>(channel));
    std::copy(values.begin(), values.end(), out.begin());
}

} // namespace sonvarex
