/*
 * Writes one diagnostic line to std::clog, the buffered standard error stream.
 */
#include "model/Console.h"

#include <iostream>

namespace sonvarex {

void consoleLine(std::string_view text)
{
    std::clog << text << '\n';
}

} // namespace sonvarex
