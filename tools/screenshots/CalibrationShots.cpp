// The calibration set-up, run and schedule pages.
#include "ShotSupport.h"

namespace sonvarex::shots {

void calibrationShots(ShotContext&) {}

} // namespace sonvarex::shots
