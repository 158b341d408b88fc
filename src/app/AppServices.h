#pragma once
// The build's own settings for the services every page gets.

#include "ui/AppServices.h"

namespace sonvarex::ui {

// The maker's entries as this build was configured.
MakerInfo defaultMakerInfo();

} // namespace sonvarex::ui
