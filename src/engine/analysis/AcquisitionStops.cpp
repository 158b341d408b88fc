#include "engine/analysis/AcquisitionStops.h"

#include <exception>

namespace sonvarex {

namespace {

void stopShowingFailure(UiContext& page, LiveAnalysis& analysis)
{
    try {
        analysis.stopAcquisition();
    } catch (const std::exception& e) {
        showMessage(page, e.what());
    }
}

} // namespace

void stopVibrationAcquisition(UiContext& page, LiveAnalysis& analysis)
{
    stopShowingFailure(page, analysis);
}

void stopAcousticAcquisition(UiContext& page, LiveAnalysis& analysis)
{
    stopShowingFailure(page, analysis);
}

void stopCalibrationAcquisition(UiContext& page, LiveAnalysis& analysis)
{
    stopShowingFailure(page, analysis);
}

void WakelockHelper::disableWakelock(WakeLock& lock)
{
    if (lock.enabled())
        lock.disable();
}

} // namespace sonvarex
