#include "engine/analysis/TransferFunctionAnalyzer.h"

#include <algorithm>
#include <cmath>

#include "engine/analysis/ImpactChecks.h"
#include "engine/analysis/ImpactWindows.h"
#include "model/UnitRegistry.h"

namespace sonvarex {

namespace {

bool measuresForce(const std::string& unit)
{
    const std::optional<UnitDef> def = unitByName(unitRegistry(), unit);
    return def && def->quantity == "force";
}

bool isOffered(const std::vector<bool>& offered, int input)
{
    return input >= 0 && static_cast<std::size_t>(input) < offered.size() && offered[static_cast<std::size_t>(input)];
}

} // namespace

std::optional<TransferInputs> resolveTransferInputs(const TransferSettings& settings,
                                                    const std::vector<std::string>& units,
                                                    const std::vector<bool>& offered)
{
    const auto count = static_cast<int>(offered.size());
    if (std::count(offered.begin(), offered.end(), true) < 2)
        return std::nullopt;
    int reference = settings.reference;
    if (!isOffered(offered, reference)) {
        reference = -1;
        for (int j = 0; j < count && reference < 0; ++j)
            if (isOffered(offered, j) && static_cast<std::size_t>(j) < units.size() &&
                measuresForce(units[static_cast<std::size_t>(j)]))
                reference = j;
        for (int j = 0; j < count && reference < 0; ++j)
            if (isOffered(offered, j))
                reference = j;
    }
    int response = settings.response;
    if (!isOffered(offered, response) || response == reference) {
        response = -1;
        for (int j = 0; j < count && response < 0; ++j)
            if (isOffered(offered, j) && j != reference)
                response = j;
    }
    return TransferInputs{static_cast<std::size_t>(reference), static_cast<std::size_t>(response)};
}

TransferFunctionAnalyzer::TransferFunctionAnalyzer() : result(std::make_shared<const TransferCurve>()) {}

namespace {

// The settings that make other frames or another average; the estimator, the form and the export's directions do not.
bool sameFrames(const TransferSettings& a, const TransferSettings& b)
{
    return a.lines == b.lines && a.window == b.window && a.overlap == b.overlap && a.avgMode == b.avgMode &&
           a.avgNum == b.avgNum && a.excitation == b.excitation && a.hitThreshold == b.hitThreshold &&
           a.preTrigger == b.preTrigger && a.forceWidth == b.forceWidth && a.forceTaper == b.forceTaper &&
           a.exponentialEnd == b.exponentialEnd && a.doubleHitFraction == b.doubleHitFraction;
}

void addSpectra(CrossSpectra& sum, const CrossSpectra& add)
{
    if (sum.gaa.size() != add.gaa.size()) {
        sum = add;
        return;
    }
    for (std::size_t k = 0; k < sum.gaa.size(); ++k) {
        sum.gaa[k] += add.gaa[k];
        sum.gbb[k] += add.gbb[k];
        sum.gab[k] += add.gab[k];
    }
    sum.averages += add.averages;
}

// The mean of a sum of count spectra.
CrossSpectra meanSpectra(const CrossSpectra& sum, int count)
{
    CrossSpectra mean = sum;
    if (count <= 0)
        return CrossSpectra{{}, {}, {}, 0, sum.lineSpacing};
    const double scale = 1.0 / count;
    for (std::size_t k = 0; k < mean.gaa.size(); ++k) {
        mean.gaa[k] *= scale;
        mean.gbb[k] *= scale;
        mean.gab[k] *= scale;
    }
    mean.averages = count;
    return mean;
}

} // namespace

void TransferFunctionAnalyzer::configure(const JointSignals& joint, const AnalysisSettings& given,
                                         const PreferencesStore&)
{
    std::vector<std::string> givenUnits;
    for (const SignalInfo& input : joint.inputs)
        givenUnits.push_back(input.unit);
    std::vector<bool> givenJoined = joint.joined;
    for (std::size_t j = 0; j < givenJoined.size() && j < offeredInputs.size(); ++j)
        givenJoined[j] = givenJoined[j] && offeredInputs[j];
    const std::optional<TransferInputs> givenInputs = resolveTransferInputs(given.transfer, givenUnits, givenJoined);
    // A paused replay goes on with its average: its frames start again where it resumes.
    if (resuming && context.hasContext() && chosen && givenInputs && givenInputs->reference == chosen->reference &&
        givenInputs->response == chosen->response && joint.sampleRate == rate && givenUnits == units &&
        sameFrames(given.transfer, settings)) {
        settings = given.transfer;
        restartFrames(joint.firstPosition);
        publish();
        return;
    }
    settings = given.transfer;
    rate = joint.sampleRate;
    frame = settings.lines;
    refused.clear();
    units.clear();
    for (const SignalInfo& input : joint.inputs)
        units.push_back(input.unit);
    joined = joint.joined;
    fullScales = joint.fullScales;
    for (std::size_t j = 0; j < joined.size() && j < offeredInputs.size(); ++j)
        joined[j] = joined[j] && offeredInputs[j];
    chosen = resolveTransferInputs(settings, units, joined);
    context.release();
    average = CrossSpectra{};
    if (!chosen) {
        refused = "twoInputs";
        result = std::make_shared<const TransferCurve>();
        return;
    }
    referenceUnit = units[chosen->reference];
    responseUnit = units[chosen->response];
    clearHits();
    const bool created =
        isImpact() ? context.create(frame, rate, WindowType::rectangle, WindowType::rectangle,
                                    TransferAverageMode::Linear, 1)
                   : context.create(frame, rate, settings.window, settings.window, settings.avgMode, settings.avgNum);
    if (!created)
        refused = "frame";
    const double referenceScale = chosen->reference < fullScales.size() && fullScales[chosen->reference] > 0.0
                                      ? fullScales[chosen->reference]
                                      : 1.0;
    threshold = settings.hitThreshold.value_or(0.1 * referenceScale);
    // The trigger point stays in the frame's first half, where its force window can hold it.
    preSamples = isImpact() ? std::max<std::int64_t>(std::llround(settings.preTrigger / 1000.0 * rate),
                                                     -static_cast<std::int64_t>(frame) / 2)
                            : 0;
    if (isImpact()) {
        forceWeights = forceWindow(frame, rate, -preSamples, settings.forceWidth / 1000.0, settings.forceTaper);
        responseWeights = exponentialWindow(frame, settings.exponentialEnd);
    }
    const auto capacity = static_cast<std::int64_t>(frame) * 2;
    referenceHistory.resetHistory(capacity, rate);
    responseHistory.resetHistory(capacity, rate);
    restartFrames(joint.firstPosition);
    publish();
}

void TransferFunctionAnalyzer::restartFrames(std::int64_t from)
{
    referenceHistory.clearHistory();
    responseHistory.clearHistory();
    historyBase = from - referenceHistory.total;
    // Both histories count alike from here: the response's total is lined up with the reference's.
    responseHistory.total = referenceHistory.total;
    const std::size_t reference = chosen ? chosen->reference : 0;
    if (isImpact()) {
        auto hit = std::make_shared<SlopeTrigger>();
        hit->slope = SlopeType::Positive;
        hit->threshold = threshold;
        hit->hysteresis = threshold / 2.0;
        // The frame's start is placed before the trigger point here, to the sample rather than the millisecond.
        hit->delay = 0;
        // The next hit is looked for once this one's frame has ended.
        hit->holding = static_cast<int>(std::ceil(static_cast<double>(frame + preSamples) * 1000.0 / std::max(rate, 1)));
        rule.configure(hit, reference, frame, rate, from);
        return;
    }
    const std::int64_t step = std::max<std::int64_t>(1, static_cast<std::int64_t>(frame) * (100 - settings.overlap) / 100);
    rule.configure(makeTrigger(TriggerType::freeRun), reference, frame, rate, from, step);
}

void TransferFunctionAnalyzer::push(const JointBlock& block)
{
    if (!chosen || !context.hasContext() || block.count <= 0)
        return;
    const auto has = [&](std::size_t input) { return input < block.inputs.size() && block.inputs[input]; };
    if (!has(chosen->reference) || !has(chosen->response)) {
        // An input left out of the block: no frame may span the gap.
        restartFrames(block.start + block.count);
        return;
    }
    // A frame due at the block's end may begin a frame before its first sample.
    const std::int64_t needed = block.count + 2 * static_cast<std::int64_t>(frame) - preSamples;
    referenceHistory.capacity = responseHistory.capacity = std::max(referenceHistory.capacity, needed);
    referenceHistory.appendBlock(block.inputs[chosen->reference], block.count, block.time);
    responseHistory.appendBlock(block.inputs[chosen->response], block.count, block.time);
    rule.place(block);
    bool added = false;
    for (const std::int64_t start : rule.due(block.start + block.count)) {
        if (complete())
            continue;
        if (isImpact()) {
            if (!waiting)
                takeHit(start + preSamples);
            continue;
        }
        const std::int64_t at = start - historyBase;
        if (at < referenceHistory.total - referenceHistory.held)
            continue; // older than what is held: a block larger than the history passed it
        referenceHistory.frameAt(at, frame, referenceFrame);
        responseHistory.frameAt(at, frame, responseFrame);
        context.add(referenceFrame, responseFrame);
        added = true;
    }
    if (added)
        publish();
}

void TransferFunctionAnalyzer::takeHit(std::int64_t start)
{
    const std::int64_t at = start - historyBase;
    if (at < referenceHistory.total - referenceHistory.held)
        return; // its pre-trigger reaches back before the run
    referenceHistory.frameAt(at, frame, referenceFrame);
    responseHistory.frameAt(at, frame, responseFrame);
    auto hit = std::make_shared<ImpactHit>();
    hit->start = start;
    hit->trigger = -preSamples;
    hit->rate = rate;
    hit->force = referenceFrame;
    hit->response = responseFrame;
    hit->forceWindow = forceWeights;
    hit->responseWindow = responseWeights;
    const auto scaleOf = [&](std::size_t input) { return input < fullScales.size() ? fullScales[input] : 0.0; };
    hit->problems = checkHit(hit->force, hit->response, hit->responseWindow,
                             HitCheckSettings{threshold, scaleOf(chosen->reference), scaleOf(chosen->response),
                                              settings.doubleHitFraction});
    for (std::size_t k = 0; k < referenceFrame.size() && k < forceWeights.size(); ++k) {
        referenceFrame[k] *= forceWeights[k];
        responseFrame[k] *= responseWeights[k];
    }
    context.restart();
    context.add(referenceFrame, responseFrame);
    context.spectra(hitSpectra);
    hit->curve = hitCurve();
    found.push_back(start - preSamples);
    newest = hit;
    waiting = true;
    if (settings.acceptAll)
        decideHit();
}

void TransferFunctionAnalyzer::setAcceptAll(bool acceptAll)
{
    settings.acceptAll = acceptAll;
    // No hit is taken while one waits: left waiting, it would hold the test up.
    if (acceptAll && waiting)
        decideHit();
}

void TransferFunctionAnalyzer::decideHit()
{
    if (newest && newest->problems.empty())
        acceptHit();
    else
        rejectHit();
}

TransferCurvePtr TransferFunctionAnalyzer::hitCurve() const
{
    TransferCurve own = transferCurve(hitSpectra, settings.estimator, settings.form, referenceUnit, responseUnit);
    CrossSpectra with = acceptedSum;
    addSpectra(with, hitSpectra);
    own.coherence =
        transferCurve(meanSpectra(with, accepted + 1), settings.estimator, settings.form, referenceUnit, responseUnit)
            .coherence;
    return std::make_shared<const TransferCurve>(std::move(own));
}

void TransferFunctionAnalyzer::acceptHit()
{
    if (!waiting)
        return;
    waiting = false;
    addSpectra(acceptedSum, hitSpectra);
    ++accepted;
    publish();
}

void TransferFunctionAnalyzer::rejectHit()
{
    waiting = false;
}

void TransferFunctionAnalyzer::clearHits()
{
    acceptedSum = CrossSpectra{};
    hitSpectra = CrossSpectra{};
    accepted = 0;
    waiting = false;
    newest.reset();
    found.clear();
}

std::optional<double> TransferFunctionAnalyzer::windowTau() const
{
    if (!isImpact())
        return std::nullopt;
    const double tau = exponentialWindowTau(frame, rate, settings.exponentialEnd);
    return std::isfinite(tau) && tau > 0.0 ? std::optional(tau) : std::nullopt;
}

bool TransferFunctionAnalyzer::complete() const
{
    if (isImpact())
        return accepted >= std::max(1, settings.hits);
    return settings.avgMode == TransferAverageMode::Linear && average.averages >= std::max(1, settings.avgNum);
}

void TransferFunctionAnalyzer::publish()
{
    if (isImpact())
        average = meanSpectra(acceptedSum, accepted);
    else
        context.spectra(average);
    if (!chosen) {
        result = std::make_shared<const TransferCurve>();
        return;
    }
    result = std::make_shared<const TransferCurve>(
        transferCurve(average, settings.estimator, settings.form, referenceUnit, responseUnit));
}

void TransferFunctionAnalyzer::restartAverages()
{
    if (isImpact())
        clearHits();
    else
        context.restart();
    publish();
}

void TransferFunctionAnalyzer::setPresentation(TransferEstimator estimator, TransferForm form)
{
    settings.estimator = estimator;
    settings.form = form;
    if (!chosen)
        return;
    result = std::make_shared<const TransferCurve>(
        transferCurve(average, settings.estimator, settings.form, referenceUnit, responseUnit));
    if (newest) {
        auto shown = std::make_shared<ImpactHit>(*newest);
        shown->curve = hitCurve();
        newest = shown;
    }
}

void TransferFunctionAnalyzer::reset()
{
    referenceHistory.clearHistory();
    responseHistory.clearHistory();
}

} // namespace sonvarex
