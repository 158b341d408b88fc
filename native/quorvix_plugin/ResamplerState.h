#pragma once
// The library's side of a resampler context: the soxr stream, the calculus filter and every buffer the
// context points at. The context struct lives inside it; the context's state points back here.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CalculusFilter.h"
#include "Indexes.h"
#include "quorvix_plugin.h"

struct soxr;

namespace quorvix {

class ResamplerState {
public:
    // Throws std::invalid_argument on rates, block length or indexes it cannot work with.
    ResamplerState(double inputRate, int blockLength, double outputRate, Calculus calculus, HighPass highPass,
                   const std::string& inputUnit);
    ResamplerState(const ResamplerState&) = delete;
    ResamplerState& operator=(const ResamplerState&) = delete;
    ~ResamplerState();

    QvResamplerContext* context() { return &ctx; }
    static ResamplerState* of(QvResamplerContext* context) { return static_cast<ResamplerState*>(context->state); }

    // Resamples the blockLength samples of the input block; answers how many output samples it wrote.
    int calculate();

private:
    struct SoxrDelete {
        void operator()(soxr* s) const;
    };

    QvResamplerContext ctx{};
    std::vector<double> input;
    std::vector<double> output;
    std::string outputUnit;
    std::unique_ptr<soxr, SoxrDelete> stream; // none when the rates are equal
    std::optional<CalculusFilter> calculus;
};

} // namespace quorvix
