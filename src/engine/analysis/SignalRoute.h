#pragma once
// The way an input's values take from their own unit and rate to the input's chain: a native resampler where
// the rate must change or the signal be integrated or differentiated, then the converter into the unit the
// preferences show. The live analysis and the replay of a record share it, so one signal gives one result.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/analysis/ProcessingChain.h"
#include "engine/native/ResamplerContext.h"
#include "model/UnitRegistry.h"

namespace sonvarex {

class PreferencesStore;

struct SignalRoute {
    // Made only where the rate changes or a calculus is asked for; it may hold no context when the library
    // gave none, and then passes nothing on.
    std::unique_ptr<ResamplerContext> resampler;
    std::optional<UnitConverter> converter; // none: the unit is shown as it is
    SignalInfo signal;                      // the rate and unit the chain analyses ("FS" for full scale)
    // The calculus changed the unit: the chain sees a velocity or displacement where the input gave another
    // quantity. A unit off the acceleration-velocity-displacement ladder (a voltage, a pressure, a plain
    // count) is only resampled.
    bool calculusApplied = false;
};

// Raises NativeLibraryError as createResampler does.
SignalRoute makeSignalRoute(const std::string& unit, int inputRate, int outputRate, CalculusType calculus,
                            HighPassFilter highPass, const PreferencesStore& preferences);

// Feeds values through the resampler; every block it gives back is converted into the shown unit (when shown
// is given), pushed to the chain and, when kept is given, appended to it. The number of values pushed.
std::int64_t pushResampled(ResamplerContext& resampler, const UnitConverter* shown, std::span<const double> values,
                           ProcessingChain& chain, const LocalDateTime& time, std::vector<double>* kept = nullptr);

// A replayed block through its route: resampled when the route has a resampler, else only converted into the
// shown unit; then pushed to the chain and, when kept is given, appended to it.
void pushRouted(ResamplerContext* resampler, const UnitConverter* shown, std::span<const double> values,
                ProcessingChain& chain, const LocalDateTime& time, std::vector<double>* kept = nullptr);

} // namespace sonvarex
