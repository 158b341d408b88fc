#pragma once
// The console's lines while it lives: what the code under test told the console, and nothing of it on the
// test's own output.

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>

namespace sonvarex::testing {

class ConsoleCapture {
public:
    ConsoleCapture() : saved(std::clog.rdbuf(captured.rdbuf())) {}
    ~ConsoleCapture() { std::clog.rdbuf(saved); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const { return captured.str(); }
    // How often part occurs, occurrences not overlapping.
    std::size_t count(const std::string& part) const
    {
        std::size_t n = 0;
        const std::string all = text();
        for (auto at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
            ++n;
        return n;
    }

private:
    std::ostringstream captured;
    std::streambuf* saved;
};

} // namespace sonvarex::testing
