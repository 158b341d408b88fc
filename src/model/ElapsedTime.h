#pragma once
// A length of time as the record controls, the readouts and the record lists show it.

#include <chrono>
#include <string>

namespace sonvarex {

// "%02d:%02d:%02d" of whole hours, minutes and seconds; the hours are not limited to two digits.
std::string formatElapsedTime(std::chrono::milliseconds duration);

} // namespace sonvarex
