// The resampler entries of the C interface. No exception leaves them; a null context does nothing.

#include <memory>
#include <string>

#include "ResamplerState.h"
#include "quorvix_plugin.h"

using quorvix::ResamplerState;

extern "C" {

QvResamplerContext* CreateResamplerContext(double inputRate, std::int32_t blockLength, double outputRate,
                                           std::int32_t calculus, std::int32_t highPass, const char* unit)
{
    try {
        quorvix::Calculus calculusType{};
        quorvix::HighPass highPassType{};
        if (!quorvix::indexToEnum(calculus, 5, calculusType) || !quorvix::indexToEnum(highPass, 5, highPassType))
            return nullptr;
        auto state = std::make_unique<ResamplerState>(inputRate, blockLength, outputRate, calculusType, highPassType,
                                                      unit ? std::string(unit) : std::string());
        return state.release()->context();
    } catch (...) {
        return nullptr;
    }
}

std::int32_t CalculateResample(QvResamplerContext* context)
{
    if (!context || !context->state)
        return 0;
    try {
        return ResamplerState::of(context)->calculate();
    } catch (...) {
        return 0;
    }
}

void ReleaseResamplerContext(QvResamplerContext* context)
{
    if (!context)
        return;
    delete ResamplerState::of(context);
}

} // extern "C"
