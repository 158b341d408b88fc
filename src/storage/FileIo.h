#pragma once
// Whole-file text access for the stores: reads as valid UTF-8, writes atomically (temporary file in the
// same folder, flushed, renamed over the target), and keeps a damaged file before it is overwritten.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "model/FailureCause.h"
#include "model/JsonText.h"

namespace sonvarex {

// A file that could not be read or written; the system error number (0 when there is none) lets a page tell
// the cause in its language.
class FileError : public CausedError {
public:
    explicit FileError(const std::string& message, int errorNumber = 0) : CausedError(message, errorNumber) {}
};

// The outcome of a store's write: written, or the failure with its cause.
class WriteOutcome {
public:
    WriteOutcome() = default;
    explicit WriteOutcome(FileError failure) : failure_(std::move(failure)) {}
    // Any failure of a write, its error number kept.
    static WriteOutcome of(const std::exception& failure)
    {
        return WriteOutcome(FileError(failure.what(), errorNumberOf(failure)));
    }

    explicit operator bool() const { return !failure_; }
    bool written() const { return !failure_; }
    // Why it was not written; only when it was not.
    const FileError& failure() const { return *failure_; }

private:
    std::optional<FileError> failure_;
};

// Flushes the file to the disk; a signal that lands in fsync is no failure of the disk, so it asks again. Whether
// it was flushed (errno says why not).
bool syncFile(int fd);
// Writes the whole text at the descriptor's place, asking again after a signal or a short write. Whether it was
// all written (errno says why not).
bool writeWhole(int fd, std::string_view text);
// A FileError of a system error: "<what>, path = '<path>' (OS Error: <text>, errno = <n>)".
FileError systemFileError(std::string_view what, const std::filesystem::path& path, int error);
// Flushes the folder's entry of a file just renamed into it; a folder that cannot be flushed only loses that.
void syncFolder(const std::filesystem::path& folder);

// The whole file; invalid UTF-8 is replaced. Raises FileError when the file cannot be read.
std::string readTextFile(const std::filesystem::path& path);

// Replaces the file's content in one step; raises FileError and leaves the old file when it fails.
void writeTextFileAtomic(const std::filesystem::path& path, std::string_view text);

// The mkstemp pattern of a temporary beside the path (".<name>.tmp-XXXXXX"): writeTextFileAtomic's, and that of
// any other write that renames its file into place, so that removeStaleTemporaries cleans up after each.
std::string temporaryPattern(const std::filesystem::path& path);

// Removes the temporaries that writeTextFileAtomic left in the folder (".<name>.tmp-XXXXXX") when a process
// died between their creation and their rename, once they are older than the given age; a write under way is
// younger. How many were removed; a folder that cannot be read removes none.
int removeStaleTemporaries(const std::filesystem::path& folder, std::filesystem::file_time_type::duration age);

class DamagedFileGuard;

// Encodes the document and rewrites a store's file with it, keeping a damaged original first. A failure (also
// a value JSON cannot hold, or a damaged original that could not be kept) leaves the file as it was and comes
// back with its cause (and a console line).
WriteOutcome rewriteJsonFile(const std::filesystem::path& path, const Json& document, DamagedFileGuard& guard);
// The same with the text already made.
WriteOutcome rewriteTextFile(const std::filesystem::path& path, std::string_view text, DamagedFileGuard& guard);

// Copies the file beside itself under a name that is not taken ("x.json.bad", "x.json-2.bad", ...),
// says so on the console and returns the copy's path; an empty path when nothing could be kept. A copy
// that already holds these very bytes is the kept one: a file read again and again is kept once.
std::filesystem::path keepDamagedFile(const std::filesystem::path& path);
// The copy beside the file that holds its very bytes, or an empty path.
std::filesystem::path keptCopyOf(const std::filesystem::path& path);
// Every copy kept beside the file, the first kept first.
std::vector<std::filesystem::path> keptCopiesOf(const std::filesystem::path& path);

// Remembers that a store's file exists but was not read completely, so that the next rewrite keeps the
// original first: a user never loses a catalogue to one bad entry.
class DamagedFileGuard {
public:
    void markDamaged() { damaged = true; }
    void clear() { damaged = false; }
    bool isDamaged() const { return damaged; }
    // Marks the file damaged, with a console line per skipped entry, when the read passed something over;
    // returns whether it did.
    bool markIfLossy(const ReadLog& log, std::string_view fileName);
    // Keeps the file once when it was marked damaged; call before each rewrite. Raises FileError, and stays
    // marked, when the file is there but no copy could be kept: the rewrite must not go ahead then.
    void beforeRewrite(const std::filesystem::path& path);
    // Marks the file damaged and keeps it at once, before anything may replace it; whether it is kept now.
    // The mark stays when no copy could be kept, so that the next rewrite tries again and holds back.
    bool keepNow(const std::filesystem::path& path);
    // The one policy of every store for what a read of its file came to. A file read whole has nothing to
    // keep. One that was read in part (log passed entries over) or not at all is kept at once (keepNow), before
    // anything may replace it, and said on the console ("<file> skipped ..." per entry, or "<file> <failure>:
    // <why>") the first time these bytes are kept. A file that is not there yet is no failure to tell; one that
    // cannot even be looked at stays marked, so that a rewrite keeps it first.
    void readWhole();
    void readInPart(const std::filesystem::path& file, const ReadLog& log, std::string_view fileName);
    // A read in part whose losses a rewrite writes back (the entries a catalogue left out), with a copy kept
    // already that holds them: that copy stands for the file, so that it is kept once, not once per save.
    void readInPartKeptAs(const std::filesystem::path& copy, const ReadLog& log);
    void readFailed(const std::filesystem::path& file, std::string_view fileName, std::string_view failure,
                    const std::exception& why);
    // Why the last read did not read the file whole, in both languages: what it passed over, or why it read
    // nothing; empty after a whole read.
    const std::vector<ReadCause>& causes() const { return lastCauses; }
    // Where the last read that did not read the file whole kept it; empty when it read whole or no copy
    // could be kept.
    const std::filesystem::path& keptAs() const { return kept; }
    void clearKept() { kept.clear(); }
    // Whether the last read used part of the file (readInPart) rather than none of it.
    bool readInPart() const { return partly; }

    // How the copy is kept (keepDamagedFile); tests put in one that fails as a full disk would.
    std::function<std::filesystem::path(const std::filesystem::path&)> keepCopy = keepDamagedFile;

private:
    bool damaged = false;
    bool partly = false;
    std::filesystem::path kept;
    std::vector<ReadCause> lastCauses;
};

} // namespace sonvarex
