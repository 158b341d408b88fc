#pragma once
// Diagnostic lines for the console; never shown to the user.

#include <string_view>

namespace sonvarex {

void consoleLine(std::string_view text);

} // namespace sonvarex
