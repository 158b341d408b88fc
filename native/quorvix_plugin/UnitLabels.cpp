#include "UnitLabels.h"

namespace quorvix {

std::string spectrumUnitLabel(const std::string& inputUnit, SpectrumUnit unit)
{
    const bool compound = inputUnit.find_first_of("/^*") != std::string::npos;
    const std::string base = compound ? "(" + inputUnit + ")" : inputUnit;
    const std::string squared = inputUnit.empty() ? std::string() : base + "^2";
    switch (unit) {
    case SpectrumUnit::amplitude:
    case SpectrumUnit::rms:
        return inputUnit;
    case SpectrumUnit::power:
        return squared;
    case SpectrumUnit::psd:
        return inputUnit.empty() ? "1/Hz" : squared + "/Hz";
    case SpectrumUnit::rmssd:
        return inputUnit.empty() ? "1/sqrt(Hz)" : base + "/sqrt(Hz)";
    case SpectrumUnit::esd:
        return inputUnit.empty() ? "s/Hz" : squared + "*s/Hz";
    }
    return inputUnit;
}

} // namespace quorvix
