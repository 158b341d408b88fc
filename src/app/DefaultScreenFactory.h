#pragma once
// The application's pages as far as they are built; the others open a placeholder.

#include "ui/ScreenFactory.h"

namespace sonvarex::ui {

// The entries find each other in the returned factory when they are called, so a replaced entry is the one
// every page opens.
std::shared_ptr<ScreenFactory> defaultScreenFactory(AppServices& services);

} // namespace sonvarex::ui
