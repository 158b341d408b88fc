#pragma once
// The frequency weightings the filters compute, in the order of the entries' weighting index.

namespace quorvix {

enum class Weighting { none, a, b, c, d };

} // namespace quorvix
