#include "ResamplerState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <soxr.h>
#include <stdexcept>

#include "CalculusUnit.h"

namespace quorvix {

namespace {

// soxr releases its output in bursts of its own block size; its backlog stays under about 1300 output
// samples at the very-high-quality setting, whatever the ratio. This leaves room for several.
constexpr double burstReserve = 8192.0;

} // namespace

void ResamplerState::SoxrDelete::operator()(soxr* s) const
{
    soxr_delete(s);
}

ResamplerState::ResamplerState(double inputRate, int blockLength, double outputRate, Calculus calculusType,
                               HighPass highPass, const std::string& inputUnit)
{
    if (!std::isfinite(inputRate) || !std::isfinite(outputRate) || inputRate <= 0.0 || outputRate <= 0.0)
        throw std::invalid_argument("rates must be positive");
    if (blockLength <= 0)
        throw std::invalid_argument("block length must be positive");
    const double perBlock = std::ceil(blockLength * (outputRate / inputRate));
    const double capacity = outputRate == inputRate ? blockLength : 2.0 * perBlock + burstReserve;
    if (capacity > std::numeric_limits<std::int32_t>::max() / 2)
        throw std::invalid_argument("block too long");

    input.assign(static_cast<std::size_t>(blockLength), 0.0);
    output.assign(static_cast<std::size_t>(capacity), 0.0);

    if (outputRate != inputRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        stream.reset(soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr));
        if (error || !stream)
            throw std::invalid_argument(error ? error : "no resampler for these rates");
    }

    const CalculusUnit unit = calculusUnit(inputUnit, calculusType);
    outputUnit = unit.unit;
    if (unit.applies)
        calculus.emplace(calculusOrder(calculusType), highPass, outputRate, unit.scale, static_cast<int>(capacity));

    ctx.input = input.data();
    ctx.blockLength = blockLength;
    ctx.output = output.data();
    ctx.outputRate = outputRate;
    ctx.outputUnit = outputUnit.c_str();
    ctx.state = this;
}

ResamplerState::~ResamplerState() = default;

int ResamplerState::calculate()
{
    std::size_t produced = 0;
    if (!stream) {
        std::copy(input.begin(), input.end(), output.begin());
        produced = input.size();
    } else {
        // soxr takes less input when the output room runs short; go on until the block is used up.
        std::size_t used = 0;
        while (used < input.size()) {
            std::size_t inDone = 0;
            std::size_t outDone = 0;
            const soxr_error_t error = soxr_process(stream.get(), input.data() + used, input.size() - used, &inDone,
                                                    output.data() + produced, output.size() - produced, &outDone);
            used += inDone;
            produced += outDone;
            if (error || (inDone == 0 && outDone == 0))
                break;
        }
    }
    if (calculus)
        calculus->process(output.data(), static_cast<int>(produced));
    return static_cast<int>(produced);
}

} // namespace quorvix
