#pragma once
// What the measurement and calibration pages call when they stop or close: the stop of their analysis with any
// failure shown to the user, and the release of the screen wake lock.

#include "engine/WakeLock.h"
#include "engine/analysis/LiveAnalysis.h"
#include "model/UiContext.h"

namespace sonvarex {

// Stops the page's live analysis; an exception's text is shown on the page instead of passing on.
void stopVibrationAcquisition(UiContext& page, LiveAnalysis& analysis);
void stopAcousticAcquisition(UiContext& page, LiveAnalysis& analysis);
void stopCalibrationAcquisition(UiContext& page, LiveAnalysis& analysis);

class WakelockHelper {
public:
    // Lets the display sleep again when the lock holds it on.
    static void disableWakelock(WakeLock& lock);
};

} // namespace sonvarex
