#pragma once
// The gain correction of the samples of sensors and conditioners at each sample rate: the pipeline divides
// decoded samples by it, and a device that delivers physical truth multiplies by it.

namespace sonvarex {

inline double sampleRateGain(int rate)
{
    switch (rate) {
    case 8000:
        return 1.03214014;
    case 11025:
        return 1.02972268;
    case 16000:
        return 1.02574687;
    case 22050:
        return 1.02091196;
    case 32000:
        return 1.01296033;
    case 44100:
        return 1.00329051;
    case 48000:
        return 1.0;
    default:
        return 1.03853340739 - 7.9915858e-7 * rate;
    }
}

} // namespace sonvarex
