#pragma once
// The transfer function between two inputs of one sensor: frames of both at the same positions of the joint
// stream (a free run stepping by the overlap), their auto and cross spectra averaged by the numerics library,
// and the curve the page reads (the estimator and form applied to the average). In an impact test a frame is
// placed by each hit on the reference (a slope trigger with its pre-trigger), windowed by the force and
// exponential windows, checked, and joins the average only once accepted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/FrameRule.h"
#include "engine/analysis/MultiInputAnalyzer.h"
#include "engine/analysis/SampleHistory.h"
#include "engine/analysis/TransferFunction.h"
#include "engine/native/CrossSpectrumContext.h"

namespace sonvarex {

// Which inputs a transfer function reads.
struct TransferInputs {
    std::size_t reference = 0;
    std::size_t response = 1;
};

// The stored choice where it names two different inputs of those offered; else the defaults: the reference
// the first input measured as a force (linked to a force transducer), else the first input; the response the
// first other input. None where fewer than two inputs are offered. offered: per input, whether it may be
// chosen (enabled); units: per input, the unit it is read in.
std::optional<TransferInputs> resolveTransferInputs(const TransferSettings& settings,
                                                    const std::vector<std::string>& units,
                                                    const std::vector<bool>& offered);

using TransferCurvePtr = std::shared_ptr<const TransferCurve>;

// A hit of an impact test as found: its frame on both inputs as read, the windows laid on them, what its checks
// found, and its own transfer function, whose coherence is that of the accepted hits with this one.
struct ImpactHit {
    std::int64_t start = 0;   // joint position of the frame's first sample
    std::int64_t trigger = 0; // the trigger point, in samples from the frame's start
    int rate = 48000;
    std::vector<double> force; // the reference
    std::vector<double> response;
    std::vector<double> forceWindow;
    std::vector<double> responseWindow;
    std::vector<HitProblem> problems;
    TransferCurvePtr curve;
};
using ImpactHitPtr = std::shared_ptr<const ImpactHit>;

class TransferFunctionAnalyzer : public MultiInputAnalyzer {
public:
    TransferFunctionAnalyzer();

    // The inputs a run may read besides being joined (the sensor's enabled ones); all when empty. Read at the next
    // configure.
    void setOfferedInputs(std::vector<bool> offered) { offeredInputs = std::move(offered); }
    void configure(const JointSignals& joint, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;
    void push(const JointBlock& block) override;
    void reset() override;

    // Starts the averages again from the next frame ("Reset"); the inputs and settings stay.
    void restartAverages();
    // Shows the average through another estimator or form; the averages go on.
    void setPresentation(TransferEstimator estimator, TransferForm form);

    // Replaced, never changed in place, after every frame added and every change of presentation.
    TransferCurvePtr curve() const { return result; }
    // The spectra the curve was made from.
    const CrossSpectra& spectra() const { return average; }
    // The inputs of the run; none where the run has not two joined inputs.
    std::optional<TransferInputs> inputs() const { return chosen; }
    // Why the run measures nothing, empty when it measures: "twoInputs" (fewer than two inputs take part) or
    // "frame" (the library refused the frame length or window).
    const std::string& refusal() const { return refused; }
    // Per input of the run: the unit it is read in, and whether it takes part (joined and offered).
    const std::vector<std::string>& inputUnits() const { return units; }
    const std::vector<bool>& joinedInputs() const { return joined; }
    int frameLength() const { return frame; }
    int sampleRate() const { return rate; }
    // Whether a linear average has all its frames, or an impact test all its hits: further frames wait for a
    // restart.
    bool complete() const;

    // The impact test. Hits are looked for only while none waits for its decision; a hit accepted automatically
    // (acceptAll) must pass its checks, else it is rejected.
    bool isImpact() const { return settings.excitation == TransferExcitation::impact; }
    // The newest hit found in this run (waiting or decided); none before the first.
    ImpactHitPtr lastHit() const { return newest; }
    bool hitWaiting() const { return waiting; }
    // The waiting hit joins the average, or is dropped leaving it as it was; nothing without a waiting hit.
    void acceptHit();
    void rejectHit();
    // Whether hits are decided without asking: a hit without a problem is accepted, one with a problem rejected.
    // Switched on, it decides the hit that waits too.
    void setAcceptAll(bool acceptAll);
    int acceptedHits() const { return accepted; }
    // The trigger points of the hits found in this run, as joint positions.
    const std::vector<std::int64_t>& hitPositions() const { return found; }
    // The force threshold the hits are found by, in the reference's unit.
    double hitThreshold() const { return threshold; }
    // The exponential window's time constant in seconds, whose damping every mode of the curve carries; none
    // outside an impact test.
    std::optional<double> windowTau() const;

private:
    void publish();
    void restartFrames(std::int64_t from);
    void takeHit(std::int64_t start);
    void decideHit();
    TransferCurvePtr hitCurve() const;
    void clearHits();

    CrossSpectrumContext context;
    FrameRule rule;
    SampleHistory referenceHistory;
    SampleHistory responseHistory;
    // The frames handed to the context, kept from frame to frame.
    std::vector<double> referenceFrame;
    std::vector<double> responseFrame;
    std::int64_t historyBase = 0; // joint position of the histories' index 0
    std::optional<TransferInputs> chosen;
    std::vector<std::string> units;
    std::vector<bool> joined;
    std::vector<bool> offeredInputs;
    std::string referenceUnit;
    std::string responseUnit;
    TransferSettings settings;
    std::string refused;
    int frame = 0;
    int rate = 48000;
    CrossSpectra average;
    TransferCurvePtr result;

    std::vector<double> fullScales;
    double threshold = 0.0;
    std::int64_t preSamples = 0; // the frame's start from the trigger point, negative before it
    std::vector<double> forceWeights;
    std::vector<double> responseWeights;
    CrossSpectra hitSpectra;
    CrossSpectra acceptedSum; // of the accepted hits' spectra
    int accepted = 0;
    bool waiting = false;
    ImpactHitPtr newest;
    std::vector<std::int64_t> found;
};

} // namespace sonvarex
