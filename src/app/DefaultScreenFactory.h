#pragma once
// The application's pages as far as they are built; the others open a placeholder.

#include "ui/ScreenFactory.h"

namespace sonvarex::ui {

ScreenFactory defaultScreenFactory(AppServices& services);

} // namespace sonvarex::ui
