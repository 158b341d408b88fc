/*
 * Turns a block into its integral or derivative in place: each sample is scaled and run through
 * the recursive sections, then the block passes through one FIR stage per integration or
 * differentiation.
 */
#include "CalculusFilter.h"

#include <cmath>
#include <stdexcept>

#include "HighPassSections.h"

namespace quorvix {

CalculusFilter::CalculusFilter(int order, HighPass highPass, double rate, double scale, int maxBlock) : gain(scale)
{
    if (order == 0 || order < -2 || order > 2)
        throw std::invalid_argument("no calculus of this order");
    const int integrations = order > 0 ? order : 0;
    if (integrations > 0 || highPass != HighPass::none)
        sections = BiquadCascade(highPassSections(highPassCorner(highPass), rate, integrations));
    for (int i = 0; i < std::abs(order); ++i)
        stages.push_back(order > 0 ? CalculusFir::trapezoidCorrection(maxBlock) : CalculusFir::differentiator(maxBlock));
    // The differentiator's slope is per sample, so each order needs one factor of rate: order -2
    // at 1000 Hz multiplies scale by 1e6.
    if (order < 0)
        gain *= std::pow(rate, -order);
}

void CalculusFilter::process(double* samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = sections.process(gain * samples[i]);
    for (auto& stage : stages)
        stage.process(samples, count);
}

} // namespace quorvix
