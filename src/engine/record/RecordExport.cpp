/*
 * Writes a record's frames as CSV text or through the native UFF writer. For CSV, open creates the
 * file, begin replaces its content with the header, and rows are then appended, either by write or
 * by workers that format blocks through blockText and hand the text to appendText in order. Both
 * ways format with CsvRows, whose time column comes from CsvTimeTexts, a cache of fraction digits
 * that is cheapest for consecutive frames. The UFF exporter forwards each step to one native
 * writer held from open to close.
 */
#include "engine/record/RecordExport.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <exception>
#include <system_error>
#include <utility>

#include "model/NumberText.h"

namespace sonvarex {

namespace {

// u8string yields char8_t, which std::string does not accept directly, so the UTF-8 bytes are
// copied one by one.
std::string pathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// error is an errno value taken by copy, so building the message cannot change it.
[[noreturn]] void raiseExportFileError(const char* what, const std::filesystem::path& path, int error)
{
    throw ExportError(std::string(what) + " \"" + pathText(path) + "\": " + std::generic_category().message(error));
}

std::FILE* openExportFile(const std::filesystem::path& path, const char* mode, const char* what)
{
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr)
        raiseExportFileError(what, path, errno);
    return file;
}

// Rows are collected and handed to the file after every 2048 rows.
constexpr std::size_t csvRowsPerWrite = 2048;

} // namespace

// Reached only by an exporter that does not override it, which fits one whose blockText returns
// none.
void RecordExporter::appendText(std::string_view)
{
    throw ExportError("The exporter takes no text of its own");
}

std::string RecordExporter::unitOf(int channel) const
{
    return channel >= 0 && static_cast<std::size_t>(channel) < units.size() ? units[static_cast<std::size_t>(channel)]
                                                                            : std::string();
}

// CSV --------------------------------------------------------------------------------------------------------------

namespace {

// A table of 17 bytes per frame of a second, bounded before the rate read from the file sizes it.
constexpr std::int64_t maxCachedTimeRate = 1 << 19;

} // namespace

// At 48000 frames per second the table takes 48000 * 17 = 816000 bytes. A rate of 0 or less is
// left uncached, which also keeps write from dividing integers by it.
CsvTimeTexts::CsvTimeTexts(int rate) : rate(rate), cached(rate > 0 && rate <= maxCachedTimeRate)
{
    if (!cached)
        return;
    fractions.resize(static_cast<std::size_t>(rate) * 16);
    fractionLengths.resize(static_cast<std::size_t>(rate));
}

char* CsvTimeTexts::writeGeneral(char* out, std::int64_t frame) const
{
    return writeRealText(out, static_cast<double>(frame) / static_cast<double>(rate));
}

// Prepares the digits and point shared by all rows of a second, and empties the table when the
// power of two below the seconds changes: 3 to 4 moves binade from 1 to 2 and clears, 4 to 5 keeps
// 2 and the table. Second 0 gives -1.
void CsvTimeTexts::startSecond(std::int64_t whole)
{
    seconds = whole;
    prefixLength = static_cast<int>(std::to_chars(prefix, prefix + sizeof prefix - 1, whole).ptr - prefix);
    prefix[prefixLength++] = '.';
    const int wholeBinade = std::bit_width(static_cast<std::uint64_t>(whole)) - 1;
    if (wholeBinade != binade) {
        binade = wholeBinade;
        std::fill(fractionLengths.begin(), fractionLengths.end(), std::uint8_t{0});
    }
}

char* CsvTimeTexts::write(char* out, std::int64_t frame)
{
    if (!cached || frame < 0)
        return writeGeneral(out, frame);
    // Consecutive rows avoid the division. nextFrame starts at -1 and negative frames have already
    // returned, so the first row takes the other branch.
    if (frame == nextFrame) {
        if (++remainder == rate) {
            remainder = 0;
            startSecond(seconds + 1);
        }
    } else {
        remainder = frame % rate;
        // seconds starts at 0 without a prefix having been written; the test of binade makes the
        // first row prepare it even in second 0.
        if (frame / rate != seconds || binade < 0)
            startSecond(frame / rate);
    }
    // Set before the returns below, so rows written by the general way still keep the sequence.
    // For the limit that follows, a rate of 48000 has bit width 16, so the table serves binades up
    // to 35 and the general text takes over from 36.
    nextFrame = frame + 1;
    // Below a second every power of two has its own spacing of doubles. Above, a double of the binade is the
    // seconds plus the fraction rounded to a step of 2^(binade - 52); while that step is at most half of 1 / rate
    // the rounding interval stays inside the second, so its shortest text is the seconds' digits and the same
    // fraction's digits for every second of the binade.
    if (seconds == 0 || std::bit_width(static_cast<std::uint64_t>(rate)) + binade + 1 > 52)
        return writeGeneral(out, frame);
    // A whole second needs no table entry: frame 240000 at 48000 is written as 5.0.
    if (remainder == 0) {
        out = std::copy_n(prefix, prefixLength, out);
        *out++ = '0';
        return out;
    }
    const auto at = static_cast<std::size_t>(remainder);
    char* digits = fractions.data() + at * 16;
    // Length 0 marks a fraction not yet converted in this binade. At rate 1000, frame 2250
    // converts to 2.25 and stores 25 under remainder 250; frame 3250 reuses it as 3.25, while 4250
    // lies in the next binade and converts again.
    if (fractionLengths[at] == 0) {
        char text[realTextCapacity];
        char* end = writeGeneral(text, frame);
        const auto length = end - text - prefixLength;
        // Never expected to differ from the reasoning above; the general text stands if it does.
        if (length <= 0 || length > 16 || !std::equal(prefix, prefix + prefixLength, text))
            return std::copy(text, end, out);
        std::copy(text + prefixLength, end, digits);
        fractionLengths[at] = static_cast<std::uint8_t>(length);
    }
    out = std::copy_n(prefix, prefixLength, out);
    return std::copy_n(digits, fractionLengths[at], out);
}

// Writing empty text creates or empties the file at once, so a path that cannot be written fails
// here and not at the first row.
CsvFileWriter::CsvFileWriter(std::filesystem::path path) : path(std::move(path))
{
    replace("");
}

void CsvFileWriter::replace(std::string_view text) const
{
    Appending file(path, "wb");
    file.write(text);
    file.close();
}

// The member path is a reference, so the path passed in must outlive this object.
CsvFileWriter::Appending::Appending(const std::filesystem::path& path, const char* mode)
    : file(openExportFile(path, mode, "Cannot write")), path(path)
{}

// Reached with an open file when an exception skipped close; a failure to close goes unreported
// here, as a destructor must not throw.
CsvFileWriter::Appending::~Appending()
{
    if (file != nullptr)
        std::fclose(file);
}

void CsvFileWriter::Appending::write(std::string_view text)
{
    if (file == nullptr)
        throw ExportError("Cannot write \"" + pathText(path) + "\": it is closed");
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
        raiseExportFileError("Cannot write", path, errno);
}

void CsvFileWriter::Appending::close()
{
    // The member is cleared first, so the destructor does not close the file a second time even
    // when this call raises.
    std::FILE* closing = std::exchange(file, nullptr);
    if (closing == nullptr)
        return;
    // fclose may change errno, so the stream's earlier error is saved before it. Buffered text can
    // also fail only while fclose flushes it, hence both checks.
    const bool failed = std::ferror(closing) != 0;
    const int error = errno;
    if (std::fclose(closing) != 0 || failed)
        raiseExportFileError("Cannot write", path, failed ? error : errno);
}

bool CsvExporter::open(const std::filesystem::path& path)
{
    writer.emplace(path);
    return true;
}

bool CsvExporter::begin(int channel, std::int64_t)
{
    if (!record)
        throw ExportError("Record is not set!");
    if (!writer)
        throw ExportError("Not opened before begin");
    // -1 stands for all channels together, the only form a CSV export takes.
    if (channel != -1)
        throw ExportError("Invalid parameter");
    std::string header = "Time(s)";
    for (int k = 1; k <= record->chs; ++k)
        header += ",Ch" + std::to_string(k) + "(" + unitOf(k - 1) + ")";
    header += "\r\n";
    writer->replace(header);
    return true;
}

// For 2 channels that is three numbers, time included, each with a separator, plus 2 characters
// for CR LF. formatRows does no bounds check and relies on this.
std::size_t CsvRows::rowCapacity(std::size_t channels)
{
    // A number takes at most realTextCapacity characters and its separator one more.
    return (channels + 1) * (realTextCapacity + 1) + 2;
}

char* CsvRows::formatRows(const std::vector<std::vector<double>>& blocks, std::int64_t offset, std::size_t first,
                          std::size_t last, char* out)
{
    for (std::size_t i = first; i < last; ++i) {
        out = times.write(out, offset + static_cast<std::int64_t>(i));
        for (const std::vector<double>& block : blocks) {
            *out++ = ',';
            // A shorter block leaves its column empty rather than reading past its end.
            if (i < block.size())
                out = writeRealText(out, block[i]);
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

void CsvRows::format(const std::vector<std::vector<double>>& blocks, std::int64_t offset, std::string& out)
{
    // The first block sets the number of rows; values of a longer block past it are not written.
    const std::size_t count = blocks.empty() ? 0 : blocks.front().size();
    // Sized for the longest possible rows, then cut to what was written.
    out.resize(count * rowCapacity(blocks.size()));
    char* end = formatRows(blocks, offset, 0, count, out.data());
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void CsvExporter::write(const std::vector<std::vector<double>>& blocks, std::int64_t offset)
{
    if (blocks.empty() || !writer)
        return;
    const std::size_t count = blocks.front().size();
    // Made at the first write, when the record's rate is known, and kept so that later blocks
    // reuse the time table.
    if (!rows)
        rows.emplace(record ? record->freq : 0);
    const std::size_t rowCapacity = CsvRows::rowCapacity(blocks.size());
    auto file = writer->append();
    // 5000 rows go out as 2048, 2048 and 904, which bounds the size of text.
    for (std::size_t first = 0; first < count; first += csvRowsPerWrite) {
        const std::size_t last = std::min(count, first + csvRowsPerWrite);
        text.resize((last - first) * rowCapacity);
        char* out = rows->formatRows(blocks, offset, first, last, text.data());
        file.write(std::string_view(text.data(), static_cast<std::size_t>(out - text.data())));
    }
    // Closed explicitly because only close reports a failed flush; the destructor would drop it.
    file.close();
}

std::unique_ptr<RecordExporter::BlockText> CsvExporter::blockText() const
{
    // Each call makes its own CsvRows with its own time table, so workers share no changing state.
    return std::make_unique<CsvRows>(record ? record->freq : 0);
}

void CsvExporter::appendText(std::string_view rowsText)
{
    if (!writer)
        return;
    auto file = writer->append();
    file.write(rowsText);
    file.close();
}

void CsvExporter::end(int channel)
{
    if (channel != -1)
        throw ExportError("Invalid parameter");
}

void CsvExporter::close()
{
    // Dropping rows as well keeps a time table made for this rate from serving a record of
    // another.
    writer.reset();
    record.reset();
    rows.reset();
}

// UFF --------------------------------------------------------------------------------------------------------------

bool UffFileExporter::open(const std::filesystem::path& path)
{
    if (exporter)
        throw ExportError("Exporter already exists!");
    // Kept only once it has opened, so after a failure exporter stays empty and open can be called
    // again.
    auto created = std::make_unique<UffExporter>();
    if (!created->open(path))
        return false;
    exporter = std::move(created);
    return true;
}

bool UffFileExporter::begin(int channel, std::int64_t frameCount)
{
    // A negative count would turn into a huge unsigned one in the cast below.
    if (!exporter || !record || frameCount < 0)
        return false;
    return exporter->begin("Ch" + std::to_string(channel + 1), unitOf(channel),
                           static_cast<std::uint64_t>(frameCount), record->start, static_cast<double>(record->freq));
}

void UffFileExporter::write(const std::vector<std::vector<double>>& blocks, std::int64_t)
{
    if (!exporter)
        return;
    // A UFF signal holds one channel, so blocks for several channels are refused.
    if (blocks.size() != 1)
        throw ExportError("data's length must be 1!");
    const std::size_t n = blocks.front().size();
    // The library takes fewer values than given only when it could not write them.
    if (static_cast<std::size_t>(exporter->writeData(blocks.front())) != n)
        throw ExportError("The UFF file could not be written");
}

void UffFileExporter::end(int)
{
    if (exporter)
        exporter->end();
}

void UffFileExporter::close()
{
    // The native writer is closed before it is released; without one, this only clears the record.
    if (exporter)
        exporter->close();
    exporter.reset();
    record.reset();
}

} // namespace sonvarex
