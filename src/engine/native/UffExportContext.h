#pragma once
// The native UFF writer seen from the exporter: one file, then per signal a begin, its samples and an end.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "engine/native/NativeBindings.h"
#include "model/DateTime.h"

namespace sonvarex {

class UffExportContext {
public:
    // Closes a file still open, then creates path; false when the library gives no context. Raises
    // NativeLibraryError when the library or an entry is missing.
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return context != nullptr; }

    // Starts a signal: unit and name as the file's texts, the start time to the second; false without a
    // file or when the library refuses.
    bool begin(std::string_view name, std::string_view unit, std::uint64_t frameCount, const LocalDateTime& start,
               double rate);
    // The library's count of the samples it took; 0 without a file.
    int writeData(std::span<const double> samples);
    bool end();
    void close();

    // Floats of the reused sample buffer; 0 before the first write and after close.
    std::size_t capacity() const { return buffer.size(); }

private:
    NativeContext<void> context{nullptr, nullptr};
    UffExportLibrary entries; // of the library that made the context
    std::vector<float> buffer;
};

} // namespace sonvarex
