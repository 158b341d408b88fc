#pragma once
// What the fuzz targets share: one temporary data folder per process that each input starts from empty,
// a quiet console, and a broken property that ends the run as a crash does, with its reason.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonvarex::fuzz {

// The input as text.
inline std::string_view inputText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Points the Documents lookup at this process's temporary folder (made on the first call, removed at exit),
// empties its data folder and drops the process-wide preferences and analysis settings.
void startInput();

// A file of the data folder.
std::filesystem::path dataFile(std::string_view name);
void writeDataFile(std::string_view name, std::string_view bytes);
// The bytes of a file of the data folder, or none when it is not there.
std::optional<std::string> readDataFile(std::string_view name);

// Writes the reason (and the value, when given) and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(std::string_view what, std::string_view value = {});
inline void check(bool holds, std::string_view what, std::string_view value = {})
{
    if (!holds)
        fail(what, value);
}

// Drops the console's lines (the system's diagnostics) for the rest of the process.
void quietConsole();

// Runs one input's checks with a quiet console; an exception that leaves them is a failure of its own.
template <class Body>
int run(Body body)
{
    quietConsole();
    try {
        body();
    } catch (const std::exception& e) {
        fail("an exception left the reader", e.what());
    }
    return 0;
}

} // namespace sonvarex::fuzz
