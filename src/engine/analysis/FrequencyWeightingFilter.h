#pragma once
// A frequency weighting (A, B, C, D; N passes the signal unweighted, the standard's Z) as a time-domain filter
// at any analysis rate, continuing from block to block.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/Enumerations.h"

namespace quorvix {
class WeightingFilter;
}

namespace sonvarex {

class FrequencyWeightingFilter {
public:
    // Raises std::invalid_argument for a rate that is not positive.
    FrequencyWeightingFilter(AcousticWeightingMode weighting, double rate);
    ~FrequencyWeightingFilter();
    FrequencyWeightingFilter(FrequencyWeightingFilter&&) noexcept;
    FrequencyWeightingFilter& operator=(FrequencyWeightingFilter&&) noexcept;

    // The weighted values of count inputs, in order, into output (resized to count).
    void process(const double* input, std::int64_t count, std::vector<double>& output);
    // first.process and second.process on the same inputs, in one pass where both weight.
    static void processPair(FrequencyWeightingFilter& first, FrequencyWeightingFilter& second, const double* input,
                            std::int64_t count, std::vector<double>& firstOutput, std::vector<double>& secondOutput);

    AcousticWeightingMode weighting() const { return weighting_; }

private:
    AcousticWeightingMode weighting_;
    std::unique_ptr<quorvix::WeightingFilter> filter;
    std::vector<float> chunk;
};

} // namespace sonvarex
