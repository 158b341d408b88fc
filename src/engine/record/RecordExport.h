#pragma once
// The two exporters of a stored record, CSV text and UFF, which take the record's frames in blocks.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native/UffExportContext.h"
#include "model/RecordInfo.h"

namespace sonvarex {

// An exporter's refusal of a call, with its message.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One exporter is used once: open, begin, any number of write, end (CSV: once for all channels with -1; UFF: once
// per channel), close.
class RecordExporter {
public:
    virtual ~RecordExporter() = default;

    virtual bool open(const std::filesystem::path& path) = 0;
    virtual bool begin(int channel, std::int64_t frameCount) = 0;
    // One list per channel being written (CSV: all channels; UFF: exactly one), from frame offset on.
    virtual void write(const std::vector<std::vector<double>>& blocks, std::int64_t offset) = 0;
    virtual void end(int channel) = 0;
    virtual void close() = 0;

    // The text of a block's rows made apart from the other blocks, on any one thread at a time, for an
    // exporter whose write appends exactly that text: one per worker, then appendText in the blocks' order.
    class BlockText {
    public:
        virtual ~BlockText() = default;
        // The text write would append for the blocks from frame offset on, into out (its storage reused).
        virtual void format(const std::vector<std::vector<double>>& blocks, std::int64_t offset,
                            std::string& out) = 0;
    };
    // None by default: write takes every block itself.
    virtual std::unique_ptr<BlockText> blockText() const { return nullptr; }
    // Appends what a BlockText made, as write would have.
    virtual void appendText(std::string_view text);

    // Set by the job before the first begin.
    std::optional<RecordInfo> record;
    // Set by the job before the first begin: per channel, the unit of its values as the pages name it ("FS" for
    // fractions of full scale).
    std::vector<std::string> units;

protected:
    // The channel's entry of units; "" for a channel it holds none for.
    std::string unitOf(int channel) const;
};

// The output of a CSV export. It keeps no file open between calls: each call opens, writes and closes.
class CsvFileWriter {
public:
    // Creates path, emptied when present; raises ExportError with the system's reason when it cannot.
    explicit CsvFileWriter(std::filesystem::path path);
    // Replaces the content with text.
    void replace(std::string_view text) const;

    // The file opened for appending while the object lives.
    class Appending {
    public:
        explicit Appending(const std::filesystem::path& path, const char* mode = "ab");
        ~Appending();
        Appending(const Appending&) = delete;
        Appending& operator=(const Appending&) = delete;
        void write(std::string_view text);
        // Closes and raises ExportError when anything written did not reach the file.
        void close();

    private:
        std::FILE* file = nullptr;
        const std::filesystem::path& path;
    };
    Appending append() const { return Appending(path); }

    const std::filesystem::path path;
};

// The time column's texts, the real text of frame / rate, without a shortest conversion on most rows: past the
// first second, the digits after the point depend only on the frame's remainder by the rate and on the power of
// two below the whole seconds, so each is converted once per power of two.
class CsvTimeTexts {
public:
    explicit CsvTimeTexts(int rate = 0);
    // writeRealText(frame / rate) into out, which must hold realTextCapacity characters; returns the end.
    char* write(char* out, std::int64_t frame);

private:
    char* writeGeneral(char* out, std::int64_t frame) const;
    void startSecond(std::int64_t seconds);

    std::int64_t rate;
    bool cached;
    std::int64_t nextFrame = -1; // the frame after the last one written, whose seconds and remainder are known
    std::int64_t seconds = 0;
    std::int64_t remainder = 0;
    int binade = -1; // of the seconds whose fractions the table holds
    char prefix[24]; // the seconds' digits and the point
    int prefixLength = 0;
    // Per remainder: the digits after the point (at most 16, as the whole second takes one digit of 17) and
    // their count, 0 while not yet converted.
    std::vector<char> fractions;
    std::vector<std::uint8_t> fractionLengths;
};

// The CSV rows of a block: one row per frame, the time in s, then each channel's value, in the real text.
class CsvRows : public RecordExporter::BlockText {
public:
    explicit CsvRows(int rate) : times(rate) {}
    void format(const std::vector<std::vector<double>>& blocks, std::int64_t offset, std::string& out) override;
    // Rows [first, last) of the blocks into out, which must hold rowCapacity characters per row; the end.
    char* formatRows(const std::vector<std::vector<double>>& blocks, std::int64_t offset, std::size_t first,
                     std::size_t last, char* out);
    static std::size_t rowCapacity(std::size_t channels);

private:
    CsvTimeTexts times;
};

class CsvExporter : public RecordExporter {
public:
    bool open(const std::filesystem::path& path) override;
    // Writes the header "Time(s),Ch1(unit),..." ending in CR LF; the channel must be -1.
    bool begin(int channel, std::int64_t frameCount) override;
    // One row per frame: the time in s, then each channel's value, in the real text.
    void write(const std::vector<std::vector<double>>& blocks, std::int64_t offset) override;
    void end(int channel) override;
    void close() override;
    std::unique_ptr<BlockText> blockText() const override;
    void appendText(std::string_view text) override;

    std::optional<CsvFileWriter> writer;

private:
    std::string text; // the rows of a write, reused
    std::optional<CsvRows> rows;
};

// The native UFF writer: its binding, context and reused float buffer.
using UffExporter = UffExportContext;

class UffFileExporter : public RecordExporter {
public:
    bool open(const std::filesystem::path& path) override;
    // Starts the signal "Ch<channel + 1>" with the channel's unit, the record's rate and start time.
    bool begin(int channel, std::int64_t frameCount) override;
    void write(const std::vector<std::vector<double>>& blocks, std::int64_t offset) override;
    void end(int channel) override;
    void close() override;

    std::unique_ptr<UffExporter> exporter;
};

} // namespace sonvarex
