#include "UffWriter.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "UnitQuantities.h"

namespace quorvix {

namespace {

constexpr std::uint64_t widestCount = 9'999'999'999ULL; // an I10 field
// Double precision ordinates (data type 4, 4E20.12): the 13 digits hold every float the data entry takes, where
// E13.5 would cut a 24-bit sample's value at its sixth digit.
constexpr int valuesPerLine = 4;
constexpr int valueWidth = 20; // E20.12

// The ordinate's specific data type and its length and force exponents, by the unit's quantity.
struct Ordinate {
    int dataType;
    int lengthExponent;
    int forceExponent;
    const char* label;
};

Ordinate ordinateOf(std::string_view unit)
{
    struct Row {
        std::string_view quantity;
        Ordinate ordinate;
    };
    static constexpr Row rows[] = {
        {"acceleration", {12, 1, 0, "Acceleration"}},
        {"velocity", {11, 1, 0, "Velocity"}},
        {"displacement", {8, 1, 0, "Displacement"}},
        {"pressure", {15, -2, 1, "Pressure"}},
        {"voltage", {0, 0, 0, "Voltage"}},
        {"force", {0, 0, 0, "Force"}},
    };
    if (const UnitQuantity* known = unitQuantityOf(unit))
        for (const Row& row : rows)
            if (row.quantity == known->quantity)
                return row.ordinate;
    // Levels in dB and unknown units are no linear physical quantity.
    return {0, 0, 0, "NONE"};
}

// A fixed-width field of printable ASCII, left-aligned; "NONE" stands for an empty text.
std::string field(std::string_view text, std::size_t width)
{
    std::string out(text.empty() ? std::string_view("NONE") : text.substr(0, width));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    out.resize(width, ' ');
    return out;
}

// An ID line: at most 80 bytes without cutting a UTF-8 character, no line breaks inside; never blank, which
// readers of the format take for a missing line: "NONE" for a text of nothing but blanks.
std::string idLine(std::string_view text)
{
    std::size_t length = std::min<std::size_t>(text.size(), 80);
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::string out(text.substr(0, length));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (out.find_first_not_of(' ') == std::string::npos)
        return "NONE";
    return out;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatted(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return length > 0 ? std::string(text, static_cast<std::size_t>(std::min<int>(length, sizeof text - 1)))
                      : std::string();
}

bool validDate(const UffSignal& s)
{
    return s.year >= 0 && s.month >= 1 && s.month <= 12 && s.day >= 1 && s.day <= 31 && s.hour >= 0
           && s.hour <= 23 && s.minute >= 0 && s.minute <= 59 && s.second >= 0 && s.second <= 60;
}

} // namespace

std::unique_ptr<UffWriter> UffWriter::create(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return nullptr;
    return std::unique_ptr<UffWriter>(new UffWriter(file));
}

UffWriter::UffWriter(std::FILE* file)
    : file(file),
      fileBuffer(1 << 16)
{
    std::setvbuf(file, fileBuffer.data(), _IOFBF, fileBuffer.size());
}

UffWriter::~UffWriter()
{
    try {
        if (signalOpen)
            endSignal();
    } catch (...) {
        // The file is closed all the same.
    }
    std::fclose(file);
}

bool UffWriter::put(const char* text, std::size_t length)
{
    if (!failed && std::fwrite(text, 1, length, file) != length)
        failed = true;
    return !failed;
}

bool UffWriter::putLine(const std::string& line)
{
    return put(line.data(), line.size()) && put("\n", 1);
}

bool UffWriter::beginSignal(const UffSignal& signal)
{
    if (signalOpen)
        endSignal();
    if (failed || !std::isfinite(signal.rate) || signal.rate <= 0 || signal.frameCount > widestCount
        || !validDate(signal))
        return false;
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int id = ++signalsBegun;
    const Ordinate ordinate = ordinateOf(signal.unit);
    const std::string none = field("", 20);

    putLine("    -1");
    putLine("    58");
    putLine(idLine(signal.name));
    putLine(idLine(signal.description));
    putLine(formatted("%02d-%s-%02d %02d:%02d:%02d", signal.day, months[signal.month - 1], signal.year % 100,
                      signal.hour, signal.minute, signal.second));
    putLine("NONE");
    putLine("NONE");
    // Record 6: time response; the signal's number is its function id and response node.
    putLine(formatted("%5d%10d%5d%10d %s%10d%4d %s%10d%4d", 1, id, 0, 0, field(signal.name, 10).c_str(), id, 0,
                      field("", 10).c_str(), 0, 0));
    // Record 7: real double precision, evenly spaced from 0 s; the count is rewritten at the end.
    const long long record7 = ftello(file);
    if (record7 < 0)
        failed = true;
    countFieldOffset = record7 + 10;
    putLine(formatted("%10d%10llu%10d%13.5E%13.5E%13.5E", 4, static_cast<unsigned long long>(signal.frameCount), 1,
                      0.0, 1.0 / signal.rate, 0.0));
    putLine(formatted("%10d%5d%5d%5d %s %s", 17, 0, 0, 0, field("Time", 20).c_str(), field("s", 20).c_str()));
    putLine(formatted("%10d%5d%5d%5d %s %s", ordinate.dataType, ordinate.lengthExponent, ordinate.forceExponent, 0,
                      field(ordinate.label, 20).c_str(), field(signal.unit, 20).c_str()));
    putLine(formatted("%10d%5d%5d%5d %s %s", 0, 0, 0, 0, none.c_str(), none.c_str()));
    putLine(formatted("%10d%5d%5d%5d %s %s", 0, 0, 0, 0, none.c_str(), none.c_str()));

    signalOpen = !failed;
    announced = signal.frameCount;
    written = 0;
    valuesOnLine = 0;
    return signalOpen;
}

std::int32_t UffWriter::writeValues(const float* values, std::int32_t count)
{
    if (!signalOpen || failed || values == nullptr || count <= 0)
        return 0;
    const auto taken = static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                                                         widestCount - written));
    char line[valuesPerLine * valueWidth + 2];
    std::size_t at = 0;
    for (std::int32_t i = 0; i < taken; ++i) {
        std::snprintf(line + at, valueWidth + 1, "%20.12E", static_cast<double>(values[i]));
        at += valueWidth;
        if (++valuesOnLine == valuesPerLine) {
            line[at++] = '\n';
            if (!put(line, at))
                return 0;
            at = 0;
            valuesOnLine = 0;
        }
    }
    if (at > 0 && !put(line, at))
        return 0;
    written += static_cast<std::uint64_t>(taken);
    return taken;
}

bool UffWriter::endSignal()
{
    if (!signalOpen)
        return false;
    signalOpen = false;
    if (valuesOnLine > 0)
        put("\n", 1);
    putLine("    -1");
    if (!failed && written != announced) {
        const std::string count = formatted("%10llu", static_cast<unsigned long long>(written));
        if (fseeko(file, countFieldOffset, SEEK_SET) != 0 || !put(count.data(), count.size())
            || fseeko(file, 0, SEEK_END) != 0)
            failed = true;
    }
    if (!failed && std::fflush(file) != 0)
        failed = true;
    return !failed;
}

} // namespace quorvix
