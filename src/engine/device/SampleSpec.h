#pragma once
// What acquisition asks of the device and what a recording is written with: a sample format and a rate.

#include "model/Enumerations.h"

namespace sonvarex {

struct SampleSpec {
    SampleFormat format = SampleFormat::PCM24;
    int rate = 48000; // Hz
};

} // namespace sonvarex
