#pragma once
// The checks of a hit's frame before it may join the average: an overload of either input, a second pulse on the
// force (a double hit), a hit too weak to use, and a response the exponential window cut while it still rang.

#include <span>
#include <vector>

#include "model/Enumerations.h"

namespace sonvarex {

struct HitCheckSettings {
    double threshold = 0.0;       // the trigger's level on the force, in its unit
    double forceFullScale = 0.0;  // the format's full scale of each input, in its unit
    double responseFullScale = 0.0;
    double doubleHitFraction = 0.1; // a later pulse above this share of the first's peak is a second hit
};

// The problems of a hit: force and response as read (the response after its exponential window), the frame
// starting before the hit. None for a good hit.
std::vector<HitProblem> checkHit(std::span<const double> force, std::span<const double> response,
                                 const HitCheckSettings& settings);

} // namespace sonvarex
