#pragma once
// Integration or differentiation of a resampled signal, with its high-pass; the state carries across blocks
// and the delay is constant.

#include <vector>

#include "Biquad.h"
#include "CalculusFir.h"
#include "Indexes.h"

namespace quorvix {

class CalculusFilter {
public:
    // order: 1 or 2 integrations, -1 or -2 differentiations. The samples are multiplied by scale first.
    // An integration always gets a high-pass (HighPass::none: the drift stop at 1 Hz); a differentiation
    // only the one asked for.
    CalculusFilter(int order, HighPass highPass, double rate, double scale, int maxBlock);

    // In place, count <= maxBlock.
    void process(double* samples, int count);

private:
    double gain;
    BiquadCascade sections;
    std::vector<CalculusFir> stages;
};

} // namespace quorvix
