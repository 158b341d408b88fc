#pragma once
// One input's native resampler: collects samples into the library's fixed blocks and queues what each
// block gives back (rate change, integration or differentiation, high-pass filtering).

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native/NativeBindings.h"
#include "model/Enumerations.h"

namespace sonvarex {

class ResamplerContext {
public:
    // Releases a context still held, then makes a new one; raises NativeLibraryError when the library or
    // an entry is missing. Without a context afterwards (the library answered null), hasContext is false.
    void createResampler(std::string_view unit, CalculusType calculus, HighPassFilter highPass, double inputRate,
                         double outputRate);
    bool hasContext() const { return context != nullptr; }

    // Read only with a context: 0 and an empty text without one.
    double resamplerOutputRate() const;
    std::string resamplerOutputUnit() const;

    // True when at least one whole block was calculated; the rest waits for the next call.
    bool feedResampler(std::span<const double> samples);
    void releaseResampler();

    // Output blocks not yet taken, oldest first.
    std::deque<std::vector<double>>& outputQueue() { return outputQueue_; }
    int blockLength() const { return static_cast<int>(inputBuffer.size()); }
    int fillCount() const { return fillCount_; }

private:
    NativeContext<QvResamplerContext> context{nullptr, nullptr};
    ResamplerBinding entries; // of the library that made the context
    std::vector<double> inputBuffer;
    int fillCount_ = 0;
    std::deque<std::vector<double>> outputQueue_;
};

} // namespace sonvarex
