#pragma once
// Writes time signals into an ASCII Universal File Format file: one dataset 58 (real, evenly spaced) per
// signal, its values arriving in any number of pieces.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quorvix {

struct UffSignal {
    double rate = 0;              // Hz, the abscissa is time in s
    std::uint64_t frameCount = 0; // values announced; record 7 states what actually arrived
    std::string unit;             // chooses the ordinate's data type
    std::string name;             // ID line 1 and the response entity
    std::string description;      // ID line 2; both "NONE" when blank
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class UffWriter {
public:
    // Null when the file cannot be created.
    static std::unique_ptr<UffWriter> create(const std::string& path);
    // Ends a signal still open and closes the file.
    ~UffWriter();
    UffWriter(const UffWriter&) = delete;
    UffWriter& operator=(const UffWriter&) = delete;

    // Ends a signal still open first. False for a rate or date that cannot be written, or a write error.
    bool beginSignal(const UffSignal& signal);
    // The number of values written; 0 without an open signal or after a write error.
    std::int32_t writeValues(const float* values, std::int32_t count);
    bool endSignal();

private:
    explicit UffWriter(std::FILE* file);
    bool put(const char* text, std::size_t length);
    bool putLine(const std::string& line);

    std::FILE* file;
    std::vector<char> fileBuffer;
    bool failed = false;
    bool signalOpen = false;
    int signalsBegun = 0;
    long long countFieldOffset = 0; // where record 7's count of values starts
    std::uint64_t announced = 0;
    std::uint64_t written = 0;
    int valuesOnLine = 0;
};

} // namespace quorvix
