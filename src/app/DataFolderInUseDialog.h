#pragma once
// What a second start on a data folder that a running Sonvarex holds tells the user before it ends.

#include <filesystem>

#include "model/AppLocalizations.h"

namespace sonvarex::ui {

// A modal message naming the folder; returns when the user has read it.
void showDataFolderInUseDialog(const AppLocalizations& localizations, const std::filesystem::path& folder);

} // namespace sonvarex::ui
