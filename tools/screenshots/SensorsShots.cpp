// The sensors, sensor and transducer editors, calibration results and triggers.
#include "ShotSupport.h"

namespace sonvarex::shots {

void sensorsShots(ShotContext&) {}

} // namespace sonvarex::shots
