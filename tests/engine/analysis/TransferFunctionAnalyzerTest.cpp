// The transfer function analyser through the real numerics library, from signals made in the test: systems whose
// response is known exactly, the estimators' biases under noise, its averaging and its frames.
#include "engine/analysis/TransferFunctionAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

#include "engine/analysis/ImpactWindows.h"
#include "storage/PreferencesStore.h"
#include "support/HammerHits.h"

namespace sonvarex {
namespace {

using Complex = std::complex<double>;
constexpr int sampleRate = 48000;

std::vector<double> whiteNoise(std::size_t count, unsigned seed, double rms = 1.0)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, rms);
    std::vector<double> values(count);
    for (double& v : values)
        v = normal(generator);
    return values;
}

using Section = testing::ModeSection;

struct Fed {
    TransferFunctionAnalyzer analyzer;
    std::int64_t position = 0;
};

TransferSettings transferSettings(int lines, int overlap, TransferAverageMode mode, int count)
{
    TransferSettings settings;
    settings.lines = lines;
    settings.overlap = overlap;
    settings.avgMode = mode;
    settings.avgNum = count;
    return settings;
}

void configure(Fed& fed, const TransferSettings& transfer, std::vector<std::string> units = {"N", "m/s^2"},
               std::vector<bool> joined = {}, std::vector<double> fullScales = {})
{
    AnalysisSettings settings;
    settings.transfer = transfer;
    JointSignals joint;
    joint.sampleRate = sampleRate;
    joint.firstPosition = fed.position; // a replay resumes where it paused
    for (const std::string& unit : units)
        joint.inputs.push_back({sampleRate, unit});
    joint.joined = joined.empty() ? std::vector<bool>(units.size(), true) : joined;
    joint.fullScales = fullScales;
    fed.analyzer.configure(joint, settings, getPreferences());
}

// Hands both inputs over in blocks of block samples; a null input leaves that input out of the blocks.
void feed(Fed& fed, const std::vector<double>* reference, const std::vector<double>* response, std::size_t count,
          std::size_t block = 4800)
{
    for (std::size_t at = 0; at < count; at += block) {
        const std::size_t n = std::min(block, count - at);
        JointBlock b;
        b.start = fed.position;
        b.count = static_cast<std::int64_t>(n);
        const auto slice = [&](const std::vector<double>* values) -> Samples {
            if (!values)
                return nullptr;
            return std::make_shared<const std::vector<double>>(values->begin() + static_cast<std::ptrdiff_t>(at),
                                                               values->begin() + static_cast<std::ptrdiff_t>(at + n));
        };
        b.inputs = {slice(reference), slice(response)};
        fed.analyzer.push(b);
        fed.position += b.count;
    }
}

TEST(TransferFunctionAnalyzer, AUnitSystemReadsOneAtZeroDegreesWithFullCoherence)
{
    Fed fed;
    configure(fed, transferSettings(1024, 50, TransferAverageMode::Linear, 10));
    ASSERT_EQ(fed.analyzer.refusal(), "");
    const std::vector<double> x = whiteNoise(1024 * 8, 1);
    feed(fed, &x, &x, x.size());
    const TransferCurvePtr curve = fed.analyzer.curve();
    ASSERT_EQ(curve->h.size(), 513u);
    EXPECT_EQ(curve->averages, 10) << "frames of 1024 every 512 samples, the average stopping at 10";
    EXPECT_TRUE(fed.analyzer.complete());
    for (std::size_t k = 0; k < curve->h.size(); ++k) {
        EXPECT_NEAR(transferMagnitude(curve->h[k]), 1.0, 1e-5) << k;
        EXPECT_NEAR(transferPhaseDegrees(curve->h[k]), 0.0, 1e-3) << k;
        EXPECT_NEAR(curve->coherence[k], 1.0, 1e-5) << k;
    }
    EXPECT_DOUBLE_EQ(curve->frequency[1], sampleRate / 1024.0);
    EXPECT_EQ(curve->unit, "(m/s^2)/N");
}

TEST(TransferFunctionAnalyzer, APureDelayReadsAPhaseOfMinus360FkOverFs)
{
    for (const int k : {1, 5}) {
        SCOPED_TRACE(k);
        Fed fed;
        configure(fed, transferSettings(4096, 50, TransferAverageMode::Linear, 30));
        const std::vector<double> x = whiteNoise(4096 * 16 + 8, 2);
        std::vector<double> delayed(x.size(), 0.0);
        for (std::size_t t = static_cast<std::size_t>(k); t < x.size(); ++t)
            delayed[t] = x[t - static_cast<std::size_t>(k)];
        feed(fed, &x, &delayed, x.size());
        const TransferCurvePtr curve = fed.analyzer.curve();
        ASSERT_GE(curve->averages, 30);
        for (std::size_t line = 1; line < curve->h.size(); line += 7) {
            double expected = std::remainder(-360.0 * curve->frequency[line] * k / sampleRate, 360.0);
            EXPECT_NEAR(std::remainder(transferPhaseDegrees(curve->h[line]) - expected, 360.0), 0.0, 1.0) << line;
        }
    }
}

TEST(TransferFunctionAnalyzer, TheTwoModeStructureReadsItsResponseResonancesAndDamping)
{
    const std::pair<double, double> modes[] = {{120.0, 0.02}, {470.0, 0.01}};
    std::vector<Section> sections;
    for (const auto& [fn, zeta] : modes)
        sections.emplace_back(fn, zeta);
    const std::vector<Section> exact = sections;
    // A frame of 2.7 s: the half-power band of the 2 % mode spans 13 lines, so the window widens it little.
    const int lines = 131072;
    const std::size_t count = static_cast<std::size_t>(lines) / 2 * 42;
    const std::vector<double> force = whiteNoise(count, 3, 10.0);
    const std::vector<double> noise = whiteNoise(count, 4, 0.05);
    std::vector<double> response(count);
    for (std::size_t t = 0; t < count; ++t) {
        double y = noise[t];
        for (Section& s : sections)
            y += s.step(force[t]);
        response[t] = y;
    }
    Fed fed;
    configure(fed, transferSettings(lines, 50, TransferAverageMode::Linear, 40));
    feed(fed, &force, &response, count);
    const TransferCurvePtr curve = fed.analyzer.curve();
    ASSERT_EQ(curve->averages, 40);
    int compared = 0;
    for (std::size_t k = 1; k < curve->h.size(); ++k) {
        if (!(curve->coherence[k] > 0.95))
            continue;
        Complex expected = 0.0;
        for (const Section& s : exact)
            expected += s.response(curve->frequency[k]);
        const double db = 20.0 * std::log10(transferMagnitude(curve->h[k]) / std::abs(expected));
        const double degrees = std::arg(curve->h[k] / expected) * 180.0 / std::numbers::pi;
        EXPECT_LT(std::abs(db), 0.5) << curve->frequency[k] << " Hz, coherence " << curve->coherence[k];
        EXPECT_LT(std::abs(degrees), 3.0) << curve->frequency[k] << " Hz, coherence " << curve->coherence[k];
        ++compared;
    }
    EXPECT_GT(compared, 10000) << "most of the band is compared";

    const std::vector<TransferPeak> peaks = transferPeaks(*curve);
    ASSERT_GE(peaks.size(), 2u);
    const double line = sampleRate / static_cast<double>(lines);
    EXPECT_NEAR(peaks[0].frequency, 470.0, line);
    EXPECT_NEAR(peaks[1].frequency, 120.0, line);
    ASSERT_TRUE(peaks[0].damping && peaks[1].damping);
    EXPECT_NEAR(*peaks[0].damping, 0.01, 0.001);
    EXPECT_NEAR(*peaks[1].damping, 0.02, 0.002);
}

TEST(TransferFunctionAnalyzer, ResponseNoiseLeavesH1UnbiasedAndReferenceNoiseBiasesItLowAndH2High)
{
    struct Case {
        const char* name;
        double referenceNoise; // rms of the noise on the measured reference
        double responseNoise;
        double h1; // expected |H1| of a gain of 2
        double h2;
    };
    // A force of unit power; the response is twice it. Noise of power 0.5 on the reference: H1 = 2 / 1.5, H2 = 2.
    // Noise of power 2 on the response: H1 = 2, H2 = (4 + 2) / 2 = 3.
    const Case cases[] = {
        {"noise on the response", 0.0, std::sqrt(2.0), 2.0, 3.0},
        {"noise on the reference", std::sqrt(0.5), 0.0, 2.0 / 1.5, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t count = 512 * 401;
        const std::vector<double> force = whiteNoise(count, 5);
        const std::vector<double> a = whiteNoise(count, 6, c.referenceNoise > 0 ? c.referenceNoise : 1.0);
        const std::vector<double> b = whiteNoise(count, 7, c.responseNoise > 0 ? c.responseNoise : 1.0);
        std::vector<double> reference(count), response(count);
        for (std::size_t t = 0; t < count; ++t) {
            reference[t] = force[t] + (c.referenceNoise > 0 ? a[t] : 0.0);
            response[t] = 2.0 * force[t] + (c.responseNoise > 0 ? b[t] : 0.0);
        }
        for (const TransferEstimator estimator : {TransferEstimator::H1, TransferEstimator::H2}) {
            TransferSettings settings = transferSettings(1024, 50, TransferAverageMode::Linear, 400);
            settings.estimator = estimator;
            Fed fed;
            configure(fed, settings);
            feed(fed, &reference, &response, count);
            const TransferCurvePtr curve = fed.analyzer.curve();
            ASSERT_EQ(curve->averages, 400);
            double sum = 0.0;
            int lines = 0;
            for (std::size_t k = 10; k < 500; ++k, ++lines)
                sum += transferMagnitude(curve->h[k]);
            const double expected = estimator == TransferEstimator::H1 ? c.h1 : c.h2;
            EXPECT_NEAR(sum / lines, expected, 0.03 * expected) << enumText(estimator);
        }
    }
}

TEST(TransferFunctionAnalyzer, AveragingStopsRestartsAndGoesOnAsItsModeSays)
{
    const std::vector<double> x = whiteNoise(1024 * 20, 8);
    struct Case {
        TransferAverageMode mode;
        std::int64_t afterAll; // averages after 39 frames
    };
    for (const Case c : {Case{TransferAverageMode::Linear, 5}, Case{TransferAverageMode::Exp, 5},
                         Case{TransferAverageMode::None, 1}}) {
        SCOPED_TRACE(enumText(c.mode));
        Fed fed;
        configure(fed, transferSettings(1024, 50, c.mode, 5));
        feed(fed, &x, &x, x.size());
        EXPECT_EQ(fed.analyzer.curve()->averages, c.afterAll);
        fed.analyzer.restartAverages();
        EXPECT_EQ(fed.analyzer.curve()->averages, 0) << "Reset empties the average";
        feed(fed, &x, &x, 2048);
        EXPECT_EQ(fed.analyzer.curve()->averages, c.mode == TransferAverageMode::None ? 1 : 4)
            << "and the next frames fill it again";
    }
}

TEST(TransferFunctionAnalyzer, NoFrameSpansABlockThatLeavesAnInputOut)
{
    const std::vector<double> x = whiteNoise(4096, 9);
    Fed fed;
    configure(fed, transferSettings(1024, 0, TransferAverageMode::Linear, 100));
    feed(fed, &x, &x, 1536, 512); // one frame, half of the next
    EXPECT_EQ(fed.analyzer.curve()->averages, 1);
    feed(fed, &x, nullptr, 512, 512); // the response is left out
    feed(fed, &x, &x, 2048, 512);     // frames start again after the gap: two whole ones
    EXPECT_EQ(fed.analyzer.curve()->averages, 3);
}

TEST(TransferFunctionAnalyzer, ChoosesTheInputsAndRefusesARunWithoutTwo)
{
    struct Case {
        const char* name;
        std::vector<std::string> units;
        std::vector<bool> joined;
        int reference; // stored choice
        int response;
        std::optional<TransferInputs> expected;
    };
    const Case cases[] = {
        {"the force input is the reference", {"g", "N"}, {}, -1, -1, TransferInputs{1, 0}},
        {"without a force the first input", {"g", "m/s^2"}, {}, -1, -1, TransferInputs{0, 1}},
        {"a stored choice", {"N", "g", "g"}, {}, 2, 1, TransferInputs{2, 1}},
        {"a stored input not taking part falls back", {"N", "g", "g"}, {true, true, false}, 2, 1,
         TransferInputs{0, 1}},
        {"the same input twice takes another response", {"N", "g"}, {}, 1, 1, TransferInputs{1, 0}},
        {"one input", {"N"}, {}, -1, -1, std::nullopt},
        {"one of two taking part", {"N", "g"}, {true, false}, -1, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferSettings settings = transferSettings(1024, 50, TransferAverageMode::Linear, 5);
        settings.reference = c.reference;
        settings.response = c.response;
        Fed fed;
        configure(fed, settings, c.units, c.joined);
        const std::optional<TransferInputs> got = fed.analyzer.inputs();
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->reference, c.expected->reference);
            EXPECT_EQ(got->response, c.expected->response);
            EXPECT_EQ(fed.analyzer.refusal(), "");
        } else {
            EXPECT_EQ(fed.analyzer.refusal(), "twoInputs");
            EXPECT_TRUE(fed.analyzer.curve()->h.empty());
        }
    }
}

TEST(TransferFunctionAnalyzer, APausedReplayGoesOnWithItsAverageAndANewFrameStartsAnother)
{
    const std::vector<double> x = whiteNoise(1024 * 6, 10);
    Fed fed;
    const TransferSettings settings = transferSettings(1024, 0, TransferAverageMode::Linear, 50);
    configure(fed, settings);
    feed(fed, &x, &x, 3072);
    ASSERT_EQ(fed.analyzer.curve()->averages, 3);
    fed.analyzer.resuming = true;
    configure(fed, settings);
    feed(fed, &x, &x, 2048);
    EXPECT_EQ(fed.analyzer.curve()->averages, 5) << "the replay resumed";
    fed.analyzer.resuming = true;
    configure(fed, transferSettings(2048, 0, TransferAverageMode::Linear, 50));
    EXPECT_EQ(fed.analyzer.curve()->averages, 0) << "other frames start a new average even when resuming";
}

TEST(TransferFunctionAnalyzer, TheEstimatorAndFormChangeTheCurveNotTheAverage)
{
    const std::vector<double> x = whiteNoise(1024 * 6, 11);
    Fed fed;
    configure(fed, transferSettings(1024, 0, TransferAverageMode::Linear, 50), {"N", "m/s^2"});
    feed(fed, &x, &x, x.size());
    const TransferCurvePtr before = fed.analyzer.curve();
    fed.analyzer.setPresentation(TransferEstimator::H2, TransferForm::mobility);
    const TransferCurvePtr after = fed.analyzer.curve();
    EXPECT_NE(before, after);
    EXPECT_EQ(after->averages, before->averages);
    EXPECT_EQ(after->unit, "(m/s)/N");
    const double f = after->frequency[100];
    EXPECT_NEAR(transferMagnitude(after->h[100]), 1.0 / (2.0 * std::numbers::pi * f), 1e-6 / (2.0 * std::numbers::pi * f));
}

using testing::HitSignals;
using testing::hammerHits;

TransferSettings impactSettings(bool acceptAll)
{
    TransferSettings settings;
    settings.excitation = TransferExcitation::impact;
    settings.acceptAll = acceptAll;
    return settings;
}

TEST(TransferFunctionAnalyzer, FiveAcceptedHitsReadTheModesAndTheDampingWithoutTheWindowsShare)
{
    const HitSignals hits = hammerHits(14.0, {3});
    Fed fed;
    configure(fed, impactSettings(true), {"N", "m/s^2"}, {}, {2500.0, 1000.0});
    EXPECT_DOUBLE_EQ(fed.analyzer.hitThreshold(), 250.0) << "a tenth of the force's full scale";
    TransferSettings settings = impactSettings(true);
    settings.hitThreshold = 20.0;
    configure(fed, settings, {"N", "m/s^2"}, {}, {2500.0, 1000.0});
    feed(fed, &hits.force, &hits.response, hits.force.size());

    EXPECT_EQ(fed.analyzer.acceptedHits(), 5);
    EXPECT_TRUE(fed.analyzer.complete());
    ASSERT_EQ(fed.analyzer.hitPositions().size(), 6u) << "the double hit found and rejected, none after the fifth";
    for (std::size_t j = 0; j < 6; ++j)
        EXPECT_NEAR(fed.analyzer.hitPositions()[j], hits.hits[j], 2) << j;
    const TransferCurvePtr curve = fed.analyzer.curve();
    EXPECT_EQ(curve->averages, 5);

    const ImpactHitPtr last = fed.analyzer.lastHit();
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->problems.empty());
    EXPECT_EQ(last->start, fed.analyzer.hitPositions().back() - 480) << "10 ms before the trigger point";
    ASSERT_EQ(last->forceWindow.size(), 32768u);
    EXPECT_EQ(last->forceWindow[480 + 239], 1.0);
    EXPECT_EQ(last->forceWindow[480 + 241], 0.0) << "5 ms after the trigger point";
    EXPECT_NEAR(last->responseWindow.back(), 0.01, 1e-12);

    const std::optional<double> tau = fed.analyzer.windowTau();
    ASSERT_TRUE(tau);
    EXPECT_NEAR(*tau, 32767.0 / (sampleRate * std::log(100.0)), 1e-12);
    const std::vector<TransferPeak> peaks = transferPeaks(*curve);
    ASSERT_GE(peaks.size(), 2u);
    const double line = sampleRate / 32768.0;
    const std::pair<double, double> modes[] = {{470.0, 0.01}, {120.0, 0.02}};
    for (std::size_t j = 0; j < 2; ++j) {
        SCOPED_TRACE(modes[j].first);
        EXPECT_NEAR(peaks[j].frequency, modes[j].first, line);
        ASSERT_TRUE(peaks[j].damping);
        const double corrected = dampingWithoutWindow(*peaks[j].damping, *tau, peaks[j].frequency);
        EXPECT_NEAR(corrected, modes[j].second, 0.1 * modes[j].second);
        EXPECT_GT(*peaks[j].damping, 1.2 * modes[j].second) << "the window's share is visible before";
    }
}

TEST(TransferFunctionAnalyzer, AHitWaitsForItsDecisionAndARejectedOneLeavesTheAverage)
{
    const HitSignals hits = hammerHits(8.0, {1});
    Fed fed;
    TransferSettings settings = impactSettings(false);
    settings.hitThreshold = 20.0;
    settings.lines = 16384;
    configure(fed, settings, {"N", "m/s^2"}, {}, {2500.0, 1000.0});
    const auto upTo = [&](double seconds) {
        const auto end = static_cast<std::size_t>(seconds * sampleRate);
        const std::vector<double> force(hits.force.begin() + fed.position, hits.force.begin() + end);
        const std::vector<double> response(hits.response.begin() + fed.position, hits.response.begin() + end);
        feed(fed, &force, &response, force.size());
    };
    upTo(1.5);
    ASSERT_TRUE(fed.analyzer.hitWaiting());
    EXPECT_EQ(fed.analyzer.curve()->averages, 0) << "a hit joins only once accepted";
    EXPECT_EQ(fed.analyzer.lastHit()->curve->averages, 1);
    fed.analyzer.acceptHit();
    const TransferCurvePtr one = fed.analyzer.curve();
    EXPECT_EQ(one->averages, 1);

    upTo(3.5);
    ASSERT_TRUE(fed.analyzer.hitWaiting());
    EXPECT_EQ(fed.analyzer.lastHit()->problems, std::vector<HitProblem>{HitProblem::doubleHit});
    upTo(6.0);
    EXPECT_EQ(fed.analyzer.hitPositions().size(), 2u) << "no hit is taken while one waits";
    fed.analyzer.rejectHit();
    EXPECT_FALSE(fed.analyzer.hitWaiting());
    EXPECT_EQ(fed.analyzer.curve(), one) << "the rejected hit changed nothing";
    EXPECT_EQ(fed.analyzer.acceptedHits(), 1);
    fed.analyzer.acceptHit();
    EXPECT_EQ(fed.analyzer.acceptedHits(), 1) << "nothing waits any more";

    upTo(8.0);
    ASSERT_TRUE(fed.analyzer.hitWaiting()) << "the hit at 6.5 s";
    EXPECT_NEAR(fed.analyzer.hitPositions().back(), hits.hits[3], 2);
    fed.analyzer.acceptHit();
    EXPECT_EQ(fed.analyzer.curve()->averages, 2);
    fed.analyzer.restartAverages();
    EXPECT_EQ(fed.analyzer.acceptedHits(), 0);
    EXPECT_FALSE(fed.analyzer.lastHit());
}

TEST(TransferFunctionAnalyzer, AHitClippedOnEitherInputIsAnOverload)
{
    for (const std::size_t input : {0u, 1u}) {
        SCOPED_TRACE(input);
        HitSignals hits = hammerHits(2.0);
        std::vector<double>& clipped = input == 0 ? hits.force : hits.response;
        const double fullScale = input == 0 ? 180.0 : 30.0;
        for (double& x : clipped)
            x = std::clamp(x, -fullScale, fullScale);
        Fed fed;
        TransferSettings settings = impactSettings(false);
        settings.hitThreshold = 20.0;
        configure(fed, settings, {"N", "m/s^2"}, {}, {180.0, 30.0});
        feed(fed, &hits.force, &hits.response, hits.force.size());
        ASSERT_TRUE(fed.analyzer.lastHit());
        EXPECT_EQ(fed.analyzer.lastHit()->problems, std::vector<HitProblem>{HitProblem::overload});
    }
}

} // namespace
} // namespace sonvarex
