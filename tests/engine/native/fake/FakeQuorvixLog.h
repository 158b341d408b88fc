#pragma once
// What the fake numerics library was asked, and how it answers; shared by the fake and the binding tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakeQuorvixLog {
    // Answers.
    bool createAnswersNull = false;
    std::int32_t cpbCapacity = 1000;

    // Calls per entry name.
    std::map<std::string, int> calls;

    struct ResamplerCreate {
        double inputRate = 0;
        std::int32_t blockLength = 0;
        double outputRate = 0;
        std::int32_t calculus = -1;
        std::int32_t highPass = -1;
        std::string unit;
    } resamplerCreate;
    std::vector<std::vector<double>> resampleInputs; // the input block of each calculation

    struct FftCreate {
        std::int32_t n = 0;
        double rate = 0;
        std::string unit;
        std::int32_t window = -1;
        std::int32_t spectrumType = -1;
        std::int32_t spectrumUnit = -1;
        std::int32_t seventh = -1;
        std::int32_t eighth = -1;
    } fftCreate;
    std::vector<std::vector<float>> fftFrames;     // the whole input frame of each calculation
    std::vector<std::int32_t> fftAverageModes;     // 0x40 as read by each calculation
    std::vector<std::int32_t> fftAverageCounts;    // 0x44 as read by each calculation

    struct CpbCreate {
        double rate = 0;
        std::string unit;
        std::int32_t average = -1;
        std::int32_t firstBand = 0;
        std::int32_t lastBand = 0;
        std::int32_t spectrumUnit = -1;
        std::int32_t weighting = -1;
        std::int32_t mode = -1;
    } cpbCreate;
    std::vector<std::vector<float>> cpbChunks; // count samples of each calculation

    std::string uffPath;
    bool uffFlag = false;
    struct UffBegin {
        double rate = 0;
        std::uint64_t frameCount = 0;
        std::string text1, text2, text3;
        std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };
    std::vector<UffBegin> uffBegins;
    std::vector<std::vector<float>> uffData;
    std::vector<const float*> uffDataPointers;

    // Every context given to a release entry, in order.
    std::vector<const void*> released;
};

// The one log of the loaded fake.
extern "C" FakeQuorvixLog* FakeQuorvixLogOf();
