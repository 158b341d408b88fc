/*
 * Runs the acquisition of one sensor: a start settles sample rate, format and analysis rate,
 * builds a signal route per input and only then starts the device. Raw blocks pass from the device
 * callback through acceptRawBlock into a queue, whose tasks call processBlock; that decodes each
 * enabled input, feeds its chain and the joint analysers, and hands the block to the recorder.
 * Per-input vectors share one index, so a disabled input still fills its place. A stop closes the
 * queue before it releases the resamplers that processBlock uses.
 */
#include "engine/analysis/LiveAnalysis.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/analysis/ResamplerLatency.h"
#include "engine/analysis/SignalRoute.h"
#include "engine/device/DeviceInfo.h"
#include "engine/device/DevicePlugin.h"
#include "model/Console.h"
#include "model/DateTime.h"
#include "model/SampleRates.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

LiveAnalysis::LiveAnalysis(SensorPtr sensor, std::shared_ptr<LiveAnalysisRecorder> recorder, ChainKind chainKind,
                           std::shared_ptr<RecordStore> recordStore, Scheduler& scheduler, ChainFactory chainFactory)
    : LiveAnalysis(std::move(sensor), std::move(recorder), chainKind, std::move(recordStore), scheduler,
                   std::move(chainFactory), RateRule::Vibration)
{
}

LiveAnalysis::LiveAnalysis(SensorPtr sensor, std::shared_ptr<LiveAnalysisRecorder> recorder, ChainKind chainKind,
                           std::shared_ptr<RecordStore> recordStore, Scheduler& scheduler, ChainFactory chainFactory,
                           RateRule rateRule)
    : recorder(std::move(recorder)), sensor(std::move(sensor)), recordStore(std::move(recordStore)),
      scheduler(scheduler), rateRule(rateRule), self(std::make_shared<LiveAnalysis*>(this))
{
    // The parameter of the same name has been moved from by now, so the checks have to read the
    // member.
    if (!this->sensor)
        throw std::invalid_argument("LiveAnalysis needs a sensor");
    const std::size_t inputs = this->sensor->inputs.size();
    for (std::size_t j = 0; j < inputs; ++j) {
        // An empty factory falls back to makeProcessingChain. The number of chains made here is
        // what acceptRawBlock later holds a block's channel count against.
        auto chain = chainFactory ? chainFactory(chainKind) : makeProcessingChain(chainKind);
        if (!chain)
            throw std::invalid_argument("LiveAnalysis: the chain factory made no chain");
        chains.push_back(std::move(chain));
    }
    resamplers.resize(inputs);
    transducerConverters.resize(inputs);
}

// The device callback holds only a weak reference to self. It finds null here, or an expired
// pointer once the member is gone, and drops its block either way.
LiveAnalysis::~LiveAnalysis()
{
    *self = nullptr;
}

bool LiveAnalysis::hasStoredTransducer(const InputSensitivity& sensitivity)
{
    return sensitivity.transducer && sensitivity.transducer->transducer != nullptr;
}

// Gives no converter when no transducer is stored or when the lookup throws, so units that cannot
// be linked do not stop a start; the decoder then gets a null converter.
std::optional<UnitConverter> LiveAnalysis::linkTransducerConverter(const InputSensitivity& sensitivity)
{
    if (!hasStoredTransducer(sensitivity))
        return std::nullopt;
    try {
        return findUnitConverter(sensitivity.vudorarov.unit, sensitivity.transducer->transducer->input);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The device's own rate passes before the ladder is asked, so it is accepted whether or not the
// ladder lists it.
bool LiveAnalysis::isAnalysisRateAccepted(int deviceRate, int rate)
{
    if (rate == deviceRate)
        return true;
    const std::vector<int> ladder = sampleRateLadder(deviceRate);
    return std::find(ladder.begin(), ladder.end(), rate) != ladder.end();
}

// Empties the slots but keeps the vector's length, because startAcquisition and processBlock index
// it by input.
void LiveAnalysis::releaseResamplers()
{
    for (auto& slot : resamplers) {
        if (slot && slot->hasContext())
            slot->releaseResampler();
        slot.reset();
    }
}

// Rate, format and settings are refreshed even while sampling runs; the early return after that
// leaves routes, timing and decoding as the device was started. Without a device nothing but
// formatChanged is touched.
bool LiveAnalysis::startAcquisition()
{
    formatChanged = false;
    if (!sensor->device)
        return running;
    const DeviceInfo& device = *sensor->device;

    const PreferencesStore& prefs = getPreferences();
    SampleSpec spec{SampleFormat::PCM24, 48000};
    format = prefs.defSampleFormat;
    rate = spec.rate = acquisitionSampleRate(device.freqs, prefs.defSampleFreq);
    // formatChanged reports that the preferences were not met: a preferred 96000 answered with
    // 48000 sets it, as does a replaced sample format below.
    if (rate != prefs.defSampleFreq)
        formatChanged = true;

    // The device lists its formats as enum indices. With preferred index 2 and a list of {1, 3},
    // the search fails and the first entry, 1, is taken; an empty list falls back to PCM16.
    const auto formatIndex = static_cast<int>(format);
    if (std::find(device.formats.begin(), device.formats.end(), formatIndex) != device.formats.end()) {
        spec.format = format;
    } else if (!device.formats.empty()) {
        const auto offered = enumFromIndex<SampleFormat>(device.formats.front());
        if (!offered)
            throw AcquisitionError("Unknown sample format of the device: " + std::to_string(device.formats.front()));
        format = spec.format = *offered;
        formatChanged = true;
    } else {
        format = spec.format = SampleFormat::PCM16;
        formatChanged = true;
    }

    // The analysis works on its own copy, since the steps below overwrite the rate and, under the
    // Fixed rule, calculus and lines.
    copyAnalysisSettings(settings, getAnalysisSettings());
    if (recorder)
        recorder->selectRecordConditions(settings);

    if (running)
        return true;

    // Every block would fail its input count check and be dropped without a word.
    if (sensor->inputs.size() != device.inputs.size())
        throw AcquisitionError("The sensor \"" + displayName(*sensor) + "\" is stored with " +
                               std::to_string(sensor->inputs.size()) + " inputs, but the device delivers " +
                               std::to_string(device.inputs.size()) + ".");

    // A failed start may have left contexts that this start would not replace.
    releaseResamplers();
    // The loop below appends converters, so leftovers of an earlier start would shift every
    // input's converter to a wrong index.
    converters.clear();
    analysisRate = rate;
    // A stored 0 or a rate that is not accepted leaves the device rate. At 48000 with a stored
    // 12000 on the ladder the chains analyse at 12000; without it there, at 48000.
    if (rateRule == RateRule::Vibration && settings.freq != 0 && isAnalysisRateAccepted(rate, settings.freq))
        analysisRate = settings.freq;

    // Written back before the chains are configured, so that they see the rate in use and not the
    // one requested.
    settings.freq = analysisRate;
    if (rateRule != RateRule::Vibration) {
        settings.calcu = CalculusType::none;
        settings.lines = linesForRate(analysisRate);
    }

    timing = BlockTiming{};
    timing.firstSample.assign(chains.size(), 0);
    timing.latency.assign(chains.size(), 0.0);
    latencyMeasured = false;
    resampledUnits.assign(chains.size(), std::string());
    // Kept apart from settings, which a start during sampling may overwrite while the resamplers
    // stay as they were made; measureLatencies may run after that.
    resampledCalculus = settings.calcu;
    resampledHighPass = settings.fftCalHp;
    decoding.gainCorrection =
        sensor->deviceType == DeviceType::Sensor || sensor->deviceType == DeviceType::Conditioner;
    decoding.rate = rate;
    decoding.format = format;
    std::vector<JointFeed::Route> jointRoutes;
    try {
        for (std::size_t j = 0; j < chains.size(); ++j) {
            const InputSensitivity& sensitivity = sensor->inputs[j].sensitivity;
            // Stored in the member first, because the decoder below takes a pointer to it.
            transducerConverters[j] = linkTransducerConverter(sensitivity);
            // With a stored transducer the signal is in the unit the transducer measures,
            // otherwise in the unit of the input's own sensitivity.
            std::string unit =
                hasStoredTransducer(sensitivity) ? sensitivity.transducer->transducer->measure : sensitivity.vudorarov.unit;
            SignalRoute route = makeSignalRoute(unit, rate, analysisRate, settings.calcu, settings.fftCalHp, prefs);
            if (route.resampler && route.resampler->hasContext())
                resampledUnits[j] = unit;
            SampleDecoder decoder = decoding;
            decoder.sensitivity = &sensitivity;
            decoder.transducerConverter = transducerConverters[j] ? &*transducerConverters[j] : nullptr;
            // Reads the route's converter, so it has to come before the moves below empty the
            // route.
            const double fullScale = fullScaleValue(decoder, route.converter ? &*route.converter : nullptr);
            // The latency is a placeholder until measureLatencies has run. An input whose
            // resampler has no context is marked as not joined.
            jointRoutes.push_back({route.signal, 0.0, !route.resampler || route.resampler->hasContext(), fullScale});
            resamplers[j] = std::move(route.resampler);
            converters.push_back(std::move(route.converter));
            chains[j]->configure(route.signal, settings, prefs);
        }
    } catch (...) {
        // Inputs prepared before the failing one may already hold native contexts.
        releaseResamplers();
        throw;
    }

    closedStream.reset();
    // The queue has to exist before the device starts, since acceptRawBlock drops whatever arrives
    // without one.
    blockStream = std::make_unique<BlockQueue>(scheduler, [this](RawSampleBlock& block) {
        processBlock(block.data, static_cast<std::int64_t>(chains.size()), block.countPerCh);
    });

    // The joint feed needs the latencies to line up its inputs, so they are measured before the
    // first block.
    if (!joint.empty()) {
        try {
            measureLatencies();
            for (std::size_t j = 0; j < jointRoutes.size() && j < timing.latency.size(); ++j)
                jointRoutes[j].latency = timing.latency[j];
            joint.configure(jointRoutes, rate, 0, settings, prefs);
        } catch (...) {
            // Undoes the queue as well, so that hasBlockStream does not report a stream for a
            // start that failed.
            blockStream.reset();
            releaseResamplers();
            throw;
        }
    }
    const std::weak_ptr<LiveAnalysis*> target = self;
    const bool started = DevicePlugin::startSample(device, spec, [target](RawSampleBlock block) {
        if (const auto analysis = target.lock(); analysis && *analysis)
            (*analysis)->acceptRawBlock(std::move(block));
    });
    if (started)
        running = true;
    return running;
}

// Drops a block unless its data is exactly channels times frames. For 2 channels of 512 frames,
// 1024 values pass and 1023 do not; zero channels are handled apart to avoid dividing by zero.
void LiveAnalysis::acceptRawBlock(RawSampleBlock block)
{
    const auto chs = static_cast<std::int64_t>(chains.size());
    if (block.chs != chs || block.countPerCh <= 0)
        return;
    // chs x countPerCh compared without forming the product, which a hostile count could overflow.
    const auto size = static_cast<std::int64_t>(block.data.size());
    const bool exact = chs == 0 ? size == 0 : (size % chs == 0 && size / chs == block.countPerCh);
    if (!exact || !blockStream)
        return;
    blockStream->add(std::move(block));
}

// Handles the inputs one after another, then releases the joint feed and informs the recorder. All
// inputs of a block share the one time stamp taken at the start.
void LiveAnalysis::processBlock(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames)
{
    const LocalDateTime time = LocalDateTime::now();
    std::vector<std::vector<double>> lists;
    // The lists are the recorder's, outside a recording it reads none; the joint inputs read a resampled block
    // from the list it is made in.
    const bool keepLists = recorder && recorder->takesLists();
    const bool keepResampled = keepLists || !joint.empty();
    // The sensor is shared with the pages: an input list edited meanwhile must not be read past its end.
    if (chs < 0 || static_cast<std::size_t>(chs) > std::min(chains.size(), sensor->inputs.size()))
        return;

    // Samples each input's processed stream grew by.
    std::vector<std::int64_t> produced(static_cast<std::size_t>(chs), 0);
    for (std::int64_t j = 0; j < chs; ++j) {
        const auto input = static_cast<std::size_t>(j);
        if (!sensor->inputs[input].enabled) {
            // An empty list keeps the later inputs at their own index, and the joint feed is told
            // of the gap so that its positions move on for this input too.
            lists.emplace_back();
            joint.skip(input, frames);
            continue;
        }
        const UnitConverter* toTransducer = transducerConverters[input] ? &*transducerConverters[input] : nullptr;
        // The sensitivity is read from the sensor for each block, so an edit takes effect while
        // sampling; the transducer converter stays the one linked at the start.
        SampleDecoder decoder = decoding;
        decoder.sensitivity = &sensor->inputs[input].sensitivity;
        decoder.transducerConverter = toTransducer;
        const UnitConverter* shown =
            input < converters.size() && converters[input] ? &*converters[input] : nullptr;
        ResamplerContext* resampler = resamplers[input].get();

        if (resampler == nullptr) {
            // Decoded, scaled and converted in one pass.
            std::vector<double> samples = decodeSamples(decoder, raw, chs, frames, j, shown);
            produced[input] = frames;
            // The chain shares this buffer, while the recorder's list gets its own copy and only
            // when it reads lists.
            auto shared = std::make_shared<const std::vector<double>>(std::move(samples));
            lists.push_back(keepLists ? *shared : std::vector<double>{});
            joint.take(input, *shared);
            chains[input]->push(shared, frames, time);
            continue;
        }

        // Decoded without the display converter, which goes to pushResampled instead. The
        // delivered count can differ from the frames put in, so it is what advances this input's
        // stream.
        const std::vector<double> samples = decodeSamples(decoder, raw, chs, frames, j);
        std::vector<double> output;
        const std::int64_t delivered =
            pushResampled(*resampler, shown, samples, *chains[input], time, keepResampled ? &output : nullptr);
        joint.take(input, output);
        lists.push_back(std::move(output));
        produced[input] = delivered;
    }
    // Comes after the loop, when each input of the block has been either taken or skipped.
    joint.release(time);

    if (recorder)
        recorder->writeTimedBlock(raw, chs, frames, lists, analysisRate, timing);
    // Advanced after the recorder call, because the timing gives positions before the block. If
    // 1024 frames yield 256 samples, firstFrame grows by 1024 and that input's firstSample by 256.
    timing.firstFrame += frames;
    for (std::size_t j = 0; j < produced.size() && j < timing.firstSample.size(); ++j)
        timing.firstSample[j] += produced[j];
}

void LiveAnalysis::measureLatencies()
{
    if (latencyMeasured)
        return;
    // Set before the measurement, so one that throws is not repeated until the next start clears
    // the flag.
    latencyMeasured = true;
    std::vector<std::optional<std::string>> units(std::min(resamplers.size(), timing.latency.size()));
    // An input without a resampler context keeps an empty entry, which asks for no probe of its
    // own.
    for (std::size_t j = 0; j < units.size(); ++j)
        if (resamplers[j] && resamplers[j]->hasContext())
            units[j] = resampledUnits[j];
    const std::vector<double> measured =
        resamplerLatencies(units, resampledCalculus, resampledHighPass, decoding.rate, analysisRate);
    std::copy(measured.begin(), measured.end(), timing.latency.begin());
}

void LiveAnalysis::stopRecording()
{
    if (recorder)
        recorder->stopRecorder(recordStore.get(), sensor);
}

// Ends the recording first, then the device, the queue and the analysers; the resamplers go last.
void LiveAnalysis::stopAcquisition()
{
    if (!running)
        return;
    // A recorder that fails must not leave the device sampling: its error passes on once the stop is done.
    std::exception_ptr recorderError;
    try {
        stopRecording();
    } catch (...) {
        recorderError = std::current_exception();
    }
    try {
        DevicePlugin::stopSample();
    } catch (const std::exception& e) {
        // Not awaited: its failure is no failure of the stop.
        consoleLine(std::string("stopSample failed: ") + e.what());
    }
    if (blockStream) {
        blockStream->close();
        // Moving the queue away leaves blockStream null, so blocks the device still sends are
        // dropped by acceptRawBlock.
        closedStream = std::move(blockStream);
    }
    for (auto& chain : chains)
        chain->reset();
    joint.reset();
    running = false;
    releaseResamplers();
    if (recorderError)
        std::rethrow_exception(recorderError);
}

} // namespace sonvarex
