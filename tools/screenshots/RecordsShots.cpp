// The records list, the record review and its dialogs.
#include "ShotSupport.h"

namespace sonvarex::shots {

void recordsShots(ShotContext&) {}

} // namespace sonvarex::shots
