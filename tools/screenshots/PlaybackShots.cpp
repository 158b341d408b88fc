// The playback pages of a record made from the simulated sensor.
#include "ShotSupport.h"

namespace sonvarex::shots {

void playbackShots(ShotContext&) {}

} // namespace sonvarex::shots
