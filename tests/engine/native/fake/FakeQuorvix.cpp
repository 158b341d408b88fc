// A stand-in for the numerics library: it records every call and answers with simple, predictable values
// so that the binding tests can see exactly what crossed the interface.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeQuorvixLog.h"
#include "quorvix_plugin.h"

namespace {

// The log is built on first use and lives as long as the library stays loaded. Every entry writes
// to this one object, so calls on different contexts land in the same record.
FakeQuorvixLog& fakeLog()
{
    static FakeQuorvixLog log;
    return log;
}

// Keeps a null pointer distinguishable from an empty text in the log; building a std::string from
// null would be undefined behaviour.
std::string textOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("<null>");
}

// Owns the context together with the memory its pointers lead to. The context's state points back
// here, which lets the later entries find the whole object from the context alone. The vectors
// must not be resized after creation, or the pointers handed out would dangle.
struct Resampler {
    QvResamplerContext context{};
    std::vector<double> input;
    std::vector<double> output;
    std::string unit;
};

struct Fft {
    QvFftContext context{};
    std::vector<float> input;
    std::vector<float> output;
    std::string unit;
};

struct Cpb {
    QvCpbContext context{};
    std::vector<float> input;
    std::vector<float> values;
    std::vector<float> centres;
    std::string unit;
};

// Stands behind a plain void* handle: there is no context struct and no state pointer, the handle
// is the object itself.
struct Uff {
    int signals = 0;
};

} // namespace

extern "C" {

// Gives the tests the address of the log inside the library, so they can set the answers as well
// as read the calls. The caller does not own it and must not use it after the library is unloaded.
FakeQuorvixLog* FakeQuorvixLogOf()
{
    return &fakeLog();
}

QvResamplerContext* CreateResamplerContext(double inputRate, std::int32_t blockLength, double outputRate,
                                           std::int32_t calculus, std::int32_t highPass, const char* unit)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["CreateResamplerContext"];
    // Logged before the null answer is decided, so a refused creation still shows its arguments
    // and counts as a call.
    log.resamplerCreate = {inputRate, blockLength, outputRate, calculus, highPass, textOf(unit)};
    if (log.createAnswersNull)
        return nullptr;
    auto* made = new Resampler;
    // A negative length is raised to 0 first; converted directly to size_t it would become a huge
    // size.
    made->input.assign(static_cast<std::size_t>(std::max(blockLength, 0)), 0.0);
    // Integer division: 6000 gives 3000 places, 5 gives 2 and 1 gives none.
    made->output.assign(made->input.size() / 2, 0.0);
    made->unit = "out:" + textOf(unit);
    // The pointers are taken only after the vectors have their final size, because assign may move
    // their storage.
    made->context.input = made->input.data();
    made->context.blockLength = blockLength;
    made->context.output = made->output.data();
    made->context.outputRate = outputRate;
    made->context.outputUnit = made->unit.c_str();
    made->context.state = made;
    return &made->context;
}

// Keeps every second sample, so an output block is the first half of the input's length.
std::int32_t CalculateResample(QvResamplerContext* context)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["CalculateResample"];
    auto* made = static_cast<Resampler*>(context->state);
    // Stores a copy, since the caller fills the same input block again for the next calculation.
    log.resampleInputs.push_back(made->input);
    for (std::size_t i = 0; i < made->output.size(); ++i)
        made->output[i] = made->input[2 * i];
    // The number of valid output samples, which can be 0 for a block of one sample.
    return static_cast<std::int32_t>(made->output.size());
}

void ReleaseResamplerContext(QvResamplerContext* context)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["ReleaseResamplerContext"];
    // Only the address is kept. The context is a member of the object deleted next, so logged
    // addresses can be compared but never followed.
    log.released.push_back(context);
    delete static_cast<Resampler*>(context->state);
}

QvFftContext* CreateFFTContext(std::int32_t n, double rate, const char* unit, std::int32_t window,
                               std::int32_t spectrumType, std::int32_t spectrumUnit, std::int32_t reserved0,
                               std::int32_t reserved1)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["CreateFFTContext"];
    // The two reserved arguments are kept as seventh and eighth, so a test can see what was passed
    // in them too.
    log.fftCreate = {n, rate, textOf(unit), window, spectrumType, spectrumUnit, reserved0, reserved1};
    if (log.createAnswersNull)
        return nullptr;
    auto* made = new Fft;
    // A sentinel in every place shows which ones the system wrote.
    made->input.assign(static_cast<std::size_t>(n), -7.0f);
    // n / 2 + 1 lines of two floats each: n = 8 gives 5 lines and 10 floats.
    made->output.assign(2 * (static_cast<std::size_t>(n) / 2 + 1), 0.0f);
    made->unit = "fft:" + textOf(unit);
    made->context.input = made->input.data();
    made->context.n = n;
    made->context.output = made->output.data();
    made->context.unit = made->unit.c_str();
    // A -1 that turns up in the log of a calculation means the caller left the field unset.
    made->context.averageMode = -1;
    made->context.averageCount = -1;
    made->context.state = made;
    return &made->context;
}

// Line j answers (3 j, 4 j), a magnitude of 5 j; the main peak is fixed.
void CalculateFFT(QvFftContext* context)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["CalculateFFT"];
    auto* made = static_cast<Fft*>(context->state);
    // The frame and both averaging fields are copied as they stand at this call, so a change
    // between two calculations shows up in the log.
    log.fftFrames.push_back(made->input);
    log.fftAverageModes.push_back(context->averageMode);
    log.fftAverageCounts.push_back(context->averageCount);
    for (std::size_t j = 0; 2 * j < made->output.size(); ++j) {
        made->output[2 * j] = 3.0f * static_cast<float>(j);
        made->output[2 * j + 1] = 4.0f * static_cast<float>(j);
    }
    context->mainFrequency = 1234.5;
    context->mainAmplitude = 0.25;
}

void ReleaseFFTContext(QvFftContext* context)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["ReleaseFFTContext"];
    log.released.push_back(context);
    // Frees the object that contains the context, so the context and its input, output and unit
    // pointers all end here.
    delete static_cast<Fft*>(context->state);
}

QvCpbContext* CreateCPBContext(double rate, const char* unit, std::int32_t average, std::int32_t firstBand,
                               std::int32_t lastBand, std::int32_t spectrumUnit, std::int32_t weighting,
                               std::int32_t mode)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["CreateCPBContext"];
    log.cpbCreate = {rate, textOf(unit), average, firstBand, lastBand, spectrumUnit, weighting, mode};
    if (log.createAnswersNull)
        return nullptr;
    auto* made = new Cpb;
    // The size comes from the log, so a test that wants small chunks has to set cpbCapacity before
    // the creation. A later change does not affect this context.
    made->input.assign(static_cast<std::size_t>(log.cpbCapacity), 0.0f);
    // Band i holds its own index, centre 100 + i; one spare place past the last band catches over-reading.
    const int bands = std::max(lastBand - firstBand + 1, 0);
    // The <= adds the spare place. Bands 5 to 7 give the values 5, 6, 7, -1 and the centres 100,
    // 101, 102, -1; a range whose last band lies before its first leaves just the -1.
    for (int i = 0; i <= bands; ++i) {
        made->values.push_back(static_cast<float>(i < bands ? firstBand + i : -1));
        made->centres.push_back(static_cast<float>(i < bands ? 100 + i : -1));
    }
    made->unit = "cpb:" + textOf(unit);
    made->context.input = made->input.data();
    made->context.capacity = log.cpbCapacity;
    made->context.values = made->values.data();
    made->context.centres = made->centres.data();
    made->context.unit = made->unit.c_str();
    made->context.firstBand = firstBand;
    made->context.lastBand = lastBand;
    made->context.state = made;
    return &made->context;
}

// frames counts the calls; the overall level is the number of samples taken so far.
void CalculateCPB(QvCpbContext* context)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["CalculateCPB"];
    auto* made = static_cast<Cpb*>(context->state);
    // Only the first count samples are taken, so what an earlier, longer chunk left behind them
    // stays out of the log. The caller must keep count within the capacity.
    log.cpbChunks.emplace_back(made->input.begin(), made->input.begin() + context->count);
    context->frames += 1;
    // Chunks of 1000 and 500 samples bring the level to 1500 and frames to 2.
    context->overallLevel += context->count;
}

void ReleaseCPBContext(QvCpbContext* context)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["ReleaseCPBContext"];
    log.released.push_back(context);
    delete static_cast<Cpb*>(context->state);
}

void* CreateUffExportContext(const char* path, bool flag)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["CreateUffExportContext"];
    log.uffPath = textOf(path);
    log.uffFlag = flag;
    if (log.createAnswersNull)
        return nullptr;
    // Ownership passes to the caller until ReleaseUffExportContext gets the same pointer back.
    return new Uff;
}

bool UffExportSignalBegin(void* context, double rate, std::uint64_t frameCount, const char* text1,
                          const char* text2, const char* text3, std::int32_t year, std::int32_t month,
                          std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["UffExportSignalBegin"];
    // The texts are copied, so the caller's strings need to live only for the call.
    log.uffBegins.push_back(
        {rate, frameCount, textOf(text1), textOf(text2), textOf(text3), year, month, day, hour, minute, second});
    ++static_cast<Uff*>(context)->signals;
    return true;
}

std::int32_t UffExportSignalData(void* /*context*/, const float* samples, std::int32_t count)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["UffExportSignalData"];
    // Copies the samples because the caller may reuse its buffer for the next block; a count of 0
    // adds an empty entry.
    log.uffData.emplace_back(samples, samples + count);
    // The bare address is logged beside the copy so that a test can tell whether two writes used
    // the same buffer.
    log.uffDataPointers.push_back(samples);
    // Answers that the whole block was accepted.
    return count;
}

bool UffExportSignalEnd(void* /*context*/)
{
    ++fakeLog().calls["UffExportSignalEnd"];
    return true;
}

void ReleaseUffExportContext(void* context)
{
    FakeQuorvixLog& log = fakeLog();
    ++log.calls["ReleaseUffExportContext"];
    log.released.push_back(context);
    // The cast back is required: delete needs the real type, and the handle must come from
    // CreateUffExportContext.
    delete static_cast<Uff*>(context);
}

} // extern "C"
