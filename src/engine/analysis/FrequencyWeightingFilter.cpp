#include "engine/analysis/FrequencyWeightingFilter.h"

#include <algorithm>
#include <stdexcept>

#include "WeightingFilter.h"

namespace sonvarex {

namespace {

// The band analysis's design (matched sections with a short FIR correction, within 0.03 dB of the analytic
// curves up to 0.45 x rate), built into the engine: a meter's letter then means the same filter as the band
// spectrum beside it, and the readouts need no library call per sample.
quorvix::Weighting nativeWeighting(AcousticWeightingMode weighting)
{
    switch (weighting) {
    case AcousticWeightingMode::A:
        return quorvix::Weighting::a;
    case AcousticWeightingMode::B:
        return quorvix::Weighting::b;
    case AcousticWeightingMode::C:
        return quorvix::Weighting::c;
    case AcousticWeightingMode::D:
        return quorvix::Weighting::d;
    case AcousticWeightingMode::N:
        break;
    }
    return quorvix::Weighting::none;
}

// The native filter takes a bounded block; longer inputs go through in pieces of this size.
constexpr int chunkLength = 4096;

} // namespace

FrequencyWeightingFilter::FrequencyWeightingFilter(AcousticWeightingMode weighting, double rate) : weighting_(weighting)
{
    if (!(rate > 0.0))
        throw std::invalid_argument("A frequency weighting needs a positive sample rate.");
    if (weighting != AcousticWeightingMode::N) {
        filter = std::make_unique<quorvix::WeightingFilter>(nativeWeighting(weighting), rate, chunkLength);
        chunk.resize(chunkLength);
    }
}

FrequencyWeightingFilter::~FrequencyWeightingFilter() = default;
FrequencyWeightingFilter::FrequencyWeightingFilter(FrequencyWeightingFilter&&) noexcept = default;
FrequencyWeightingFilter& FrequencyWeightingFilter::operator=(FrequencyWeightingFilter&&) noexcept = default;

void FrequencyWeightingFilter::process(const double* input, std::int64_t count, std::vector<double>& output)
{
    output.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    if (!filter) {
        std::copy(input, input + output.size(), output.begin());
        return;
    }
    for (std::int64_t start = 0; start < count; start += chunkLength) {
        const int length = static_cast<int>(std::min<std::int64_t>(chunkLength, count - start));
        std::transform(input + start, input + start + length, chunk.begin(),
                       [](double v) { return static_cast<float>(v); });
        filter->process(chunk.data(), length, output.data() + start);
    }
}

void FrequencyWeightingFilter::processPair(FrequencyWeightingFilter& first, FrequencyWeightingFilter& second,
                                           const double* input, std::int64_t count, std::vector<double>& firstOutput,
                                           std::vector<double>& secondOutput)
{
    if (!first.filter || !second.filter) {
        first.process(input, count, firstOutput);
        second.process(input, count, secondOutput);
        return;
    }
    firstOutput.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    secondOutput.resize(firstOutput.size());
    for (std::int64_t start = 0; start < count; start += chunkLength) {
        const int length = static_cast<int>(std::min<std::int64_t>(chunkLength, count - start));
        std::transform(input + start, input + start + length, first.chunk.begin(),
                       [](double v) { return static_cast<float>(v); });
        quorvix::WeightingFilter::processPair(*first.filter, *second.filter, first.chunk.data(), length,
                                              firstOutput.data() + start, secondOutput.data() + start);
    }
}

} // namespace sonvarex
