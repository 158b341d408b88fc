#pragma once
// Diagnostic lines for the console; never shown to the user.

#include <string_view>

namespace sonvarex {

void consoleLine(std::string_view text);

// Whether a read tells the console what it refused or left out. A second read of a text that another read
// already told about stays quiet, so that each line is written once.
enum class ConsoleNotes { told, quiet };

} // namespace sonvarex
