#pragma once
// Measures one connected sensor: negotiates rate and format with the device, prepares a resampler and a
// processing chain per input, and decodes, scales, resamples and converts every sample block into them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/analysis/BlockQueue.h"
#include "engine/analysis/JointFeed.h"
#include "engine/analysis/LiveAnalysisRecorder.h"
#include "engine/analysis/ProcessingChain.h"
#include "engine/analysis/SampleDecoder.h"
#include "engine/device/RawSampleBlock.h"
#include "engine/native/ResamplerContext.h"
#include "model/AnalysisSettings.h"
#include "model/Sensor.h"
#include "model/UnitRegistry.h"

namespace sonvarex {

class RecordStore;

// startAcquisition cannot measure the sensor as stored; the text says why.
class AcquisitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LiveAnalysis {
public:
    using ChainFactory = std::function<std::unique_ptr<ProcessingChain>(ChainKind)>;

    // initLiveAnalysis: one chain per input of the sensor and an empty resampler slot per input. Blocks are
    // processed by tasks on the scheduler, which must outlive the analysis. The factory defaults to
    // makeProcessingChain.
    LiveAnalysis(SensorPtr sensor, std::shared_ptr<LiveAnalysisRecorder> recorder, ChainKind chainKind,
                 std::shared_ptr<RecordStore> recordStore, Scheduler& scheduler, ChainFactory chainFactory = {});
    virtual ~LiveAnalysis();
    LiveAnalysis(const LiveAnalysis&) = delete;
    LiveAnalysis& operator=(const LiveAnalysis&) = delete;

    // True when sampling runs afterwards. Raises for a device format index outside 0 to 3, for a sensor
    // whose input count is not the device's (AcquisitionError) and for a native library that cannot be bound.
    bool startAcquisition();
    // Nothing when not running. An error of the recorder passes on after the rest of the stop is done.
    void stopAcquisition();
    // Ends a running recording.
    void stopRecording();
    // Measures, once per start, how far each resampled input lags the raw signal (probe contexts of the
    // library); the recorder needs it to place trigger positions on raw frames.
    void measureLatencies();

    std::vector<std::unique_ptr<ProcessingChain>> chains;
    // The analysers that read several inputs at once: after the chains, every block of every enabled input at
    // the same positions, the routes' latencies evened out (measured at the start when it has any).
    JointFeed joint;
    std::shared_ptr<LiveAnalysisRecorder> recorder;
    SensorPtr sensor;
    std::shared_ptr<RecordStore> recordStore;
    int rate = 48000;
    SampleFormat format = SampleFormat::PCM16;
    std::vector<std::unique_ptr<ResamplerContext>> resamplers;
    bool formatChanged = false;
    bool running = false;
    std::vector<std::optional<UnitConverter>> converters;
    AnalysisSettings settings;
    // Per input: the converter into the stored transducer's input unit; never stored.
    std::vector<std::optional<UnitConverter>> transducerConverters;

    // The checks of a block from "digital_data": queued only while a block stream exists.
    void acceptRawBlock(RawSampleBlock block);
    // Decodes and pushes every input of a block that passed acceptRawBlock.
    void processBlock(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames);
    bool hasBlockStream() const { return blockStream != nullptr; }
    // The rate the chains analyse at (the device rate until the first start chooses it).
    int analysisSampleRate() const { return analysisRate; }

    static bool hasStoredTransducer(const InputSensitivity& sensitivity);
    static std::optional<UnitConverter> linkTransducerConverter(const InputSensitivity& sensitivity);
    static bool isAnalysisRateAccepted(int deviceRate, int rate);

protected:
    // Which rate rule of startAcquisition applies.
    enum class RateRule {
        Vibration, // the settings' "freq" when accepted; "calcu" and "lines" as stored
        Fixed,     // the device rate; no calculus; lines from the rate
    };
    LiveAnalysis(SensorPtr sensor, std::shared_ptr<LiveAnalysisRecorder> recorder, ChainKind chainKind,
                 std::shared_ptr<RecordStore> recordStore, Scheduler& scheduler, ChainFactory chainFactory,
                 RateRule rateRule);

private:
    void releaseResamplers();

    Scheduler& scheduler;
    RateRule rateRule;
    // What the device was started with: a start while running refreshes rate, format and settings, but the
    // device keeps sending what it was asked for.
    SampleDecoder decoding;
    int analysisRate = 48000;
    std::unique_ptr<BlockQueue> blockStream;
    std::unique_ptr<BlockQueue> closedStream; // kept until the next start: it may be draining
    // Where each block lies in time, for the recorder's trigger positions.
    BlockTiming timing;
    bool latencyMeasured = false;
    std::vector<std::string> resampledUnits; // per input: the unit its resampler was made for
    CalculusType resampledCalculus = CalculusType::none;
    HighPassFilter resampledHighPass{};
    // Callbacks left with the device plugin check it before reaching the analysis.
    std::shared_ptr<LiveAnalysis*> self;
};

} // namespace sonvarex
