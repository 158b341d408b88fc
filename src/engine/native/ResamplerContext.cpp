#include "engine/native/ResamplerContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "quorvix_plugin.h"

namespace sonvarex {

namespace {

// The input rate truncated to an integer, then an eighth of it rounded toward zero.
std::int32_t requestedBlockLength(double inputRate)
{
    const double whole = std::trunc(inputRate);
    if (!std::isfinite(whole) || whole < std::numeric_limits<std::int32_t>::min()
        || whole > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(whole) / 8;
}

} // namespace

void ResamplerContext::createResampler(std::string_view unit, CalculusType calculus, HighPassFilter highPass,
                                       double inputRate, double outputRate)
{
    releaseResampler();
    inputBuffer.clear();
    outputQueue_.clear();
    fillCount_ = 0;
    entries = bindResampler();
    const std::string unitText(unit);
    context = NativeContext<QvResamplerContext>(
        entries.createResamplerContext(inputRate, requestedBlockLength(inputRate), outputRate, enumIndex(calculus),
                                       enumIndex(highPass), unitText.c_str()),
        entries.releaseResamplerContext);
    if (context != nullptr)
        inputBuffer.assign(static_cast<std::size_t>(std::max(context->blockLength, 0)), 0.0);
}

double ResamplerContext::resamplerOutputRate() const
{
    return context != nullptr ? context->outputRate : 0.0;
}

std::string ResamplerContext::resamplerOutputUnit() const
{
    if (context == nullptr || context->outputUnit == nullptr)
        return {};
    return std::string(context->outputUnit);
}

bool ResamplerContext::feedResampler(std::span<const double> samples)
{
    // A block length of zero could never complete a block.
    if (context == nullptr || entries.calculateResample == nullptr || inputBuffer.empty())
        return false;
    bool calculated = false;
    std::size_t next = 0;
    while (next < samples.size()) {
        const std::size_t room = inputBuffer.size() - static_cast<std::size_t>(fillCount_);
        const std::size_t take = std::min(room, samples.size() - next);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(next), take,
                    inputBuffer.begin() + fillCount_);
        fillCount_ += static_cast<int>(take);
        next += take;
        if (static_cast<std::size_t>(fillCount_) == inputBuffer.size()) {
            std::copy(inputBuffer.begin(), inputBuffer.end(), context->input);
            const std::int32_t produced = entries.calculateResample(context.get());
            std::vector<double>& block = outputQueue_.emplace_back();
            if (produced > 0 && context->output != nullptr)
                block.assign(context->output, context->output + produced);
            fillCount_ = 0;
            calculated = true;
        }
    }
    return calculated;
}

void ResamplerContext::releaseResampler()
{
    context.reset();
}

} // namespace sonvarex
