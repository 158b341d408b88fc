// Each check of a hit on a crafted frame: a half-sine hammer pulse and a decaying response, changed one way each.
#include "engine/analysis/ImpactChecks.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace sonvarex {
namespace {

struct Frame {
    std::vector<double> force = std::vector<double>(2000, 0.0);
    std::vector<double> response = std::vector<double>(2000, 0.0);
};

// A pulse of peak newtons over width samples from start.
void addPulse(Frame& frame, std::size_t start, std::size_t width, double peak)
{
    // Sampling at half steps keeps the pulse symmetric, and an odd width puts a sample on the
    // crest: width 5 gives sin(pi * 2.5 / 5) = 1 at k = 2. The values add to what is there, and
    // start + width must stay within the frame's 2000 samples.
    for (std::size_t k = 0; k < width; ++k)
        frame.force[start + k] += peak * std::sin(std::numbers::pi * (static_cast<double>(k) + 0.5) / width);
}

Frame goodHit()
{
    Frame frame;
    addPulse(frame, 100, 5, 200.0);
    // k is unsigned, so k - 100 would wrap for a sample before the pulse. With a time constant of
    // 100 samples the response is down to about exp(-19) at the frame's end, so a good hit does
    // not ring.
    for (std::size_t k = 100; k < frame.response.size(); ++k)
        frame.response[k] = 10.0 * std::exp(-static_cast<double>(k - 100) / 100.0) * std::sin(0.3 * (k - 100));
    return frame;
}

TEST(ImpactChecks, EachCheckTellsItsProblemOnAFrameThatHasIt)
{
    // The cases straddle these limits: a peak of 35 is weak because it lies under 2 * 20, and a
    // second pulse counts past a tenth of the first, so 30 against 200 does and 15 does not.
    const HitCheckSettings settings{20.0, 500.0, 100.0, 0.1};
    struct Case {
        const char* what;
        std::function<void(Frame&)> change;
        std::vector<HitProblem> expected;
    };
    const std::vector<Case> cases = {
        {"a good hit", [](Frame&) {}, {}},
        {"three force samples at full scale", [](Frame& f) { f.force[101] = f.force[102] = f.force[103] = 500.0; },
         {HitProblem::overload}},
        {"two are not yet an overload", [](Frame& f) { f.force[101] = f.force[102] = 500.0; }, {}},
        {"three response samples at the negative full scale",
         [](Frame& f) { f.response[300] = f.response[400] = f.response[500] = -100.0; }, {HitProblem::overload}},
        {"a second pulse of 15 % of the first, 30 samples on", [](Frame& f) { addPulse(f, 135, 5, 30.0); },
         {HitProblem::doubleHit}},
        {"a second pulse of 7.5 % is noise", [](Frame& f) { addPulse(f, 135, 5, 15.0); }, {}},
        {"a second pulse at the frame's end", [](Frame& f) { addPulse(f, 1990, 5, 100.0); }, {HitProblem::doubleHit}},
        {"a peak under twice the threshold",
         [](Frame& f) {
             for (double& x : f.force)
                 x *= 35.0 / 200.0;
         },
         {HitProblem::weak}},
        {"a response that still rings at the frame's end",
         [](Frame& f) {
             for (std::size_t k = 100; k < f.response.size(); ++k)
                 f.response[k] = 10.0 * std::sin(0.3 * (k - 100));
         },
         {HitProblem::ringing}},
        {"no hit at all", [](Frame& f) { f = Frame{}; }, {HitProblem::weak}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a fresh hit, so no change carries over to the next.
        Frame frame = goodHit();
        c.change(frame);
        EXPECT_EQ(checkHit(frame.force, frame.response, settings), c.expected);
    }
}

TEST(ImpactChecks, ProblemsAddUp)
{
    Frame frame = goodHit();
    // The first pulse falls to 30: over the threshold of 20 but under 40, so alone it would be
    // weak. The later 500 lifts the frame's peak, so weak is not expected.
    for (double& x : frame.force)
        x *= 0.15;
    frame.force[1000] = frame.force[1001] = frame.force[1002] = 500.0;
    EXPECT_EQ(checkHit(frame.force, frame.response, HitCheckSettings{20.0, 500.0, 100.0, 0.1}),
              (std::vector<HitProblem>{HitProblem::overload, HitProblem::doubleHit}))
        << "a weak first pulse and a clipped second one: the second is the overload and the double hit";
}

} // namespace
} // namespace sonvarex
