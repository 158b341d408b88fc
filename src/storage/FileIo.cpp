/*
 * Reads text files, replaces them in one step, and keeps copies of files that did not read before
 * a save can overwrite them. A store reports how its read went to a DamagedFileGuard, which tries
 * to keep a damaged file at once. Saves go through rewriteJsonFile or rewriteTextFile, where the
 * guard's beforeRewrite has to succeed before writeTextFileAtomic replaces the file. The guard's
 * damaged flag joins the two halves: it stays set while a copy is still owed, so the next save
 * tries again and is refused if that fails. Below the rewrite functions errors travel as
 * exceptions; these functions turn them into a WriteOutcome.
 */
#include "storage/FileIo.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "model/Console.h"
#include "model/JsonText.h"

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

// writeTextFileAtomic's temporaries are ".<name>" + this + six characters of mkstemp.
constexpr std::string_view temporaryMarker = ".tmp-";

// The error number stays with the text, so that a page can tell the cause in its own language.
[[noreturn]] void raiseFileError(std::string_view what, const fs::path& path, int error)
{
    throw systemFileError(what, path, error);
}

} // namespace

FileError systemFileError(std::string_view what, const fs::path& path, int error)
{
    return FileError(std::string(what) + ", path = '" + path.string() + "' (OS Error: " + std::strerror(error)
                         + ", errno = " + std::to_string(error) + ")",
                     error);
}

// One write may take only part of the text, so the loop goes on from what was taken, and a call
// broken off by a signal is repeated. On false, errno still tells the cause to the caller.
bool writeWhole(int fd, std::string_view text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd)
{
    while (::fsync(fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Flushes the folder's own entries, such as a new name after a rename. A folder that cannot be
// opened or flushed is passed over without a message.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        syncFile(fd);
        ::close(fd);
    }
}

std::string readTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        raiseFileError("Cannot open file", path, errno);
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file sets the fail bit of content, not the bad bit of in, and so reads as an empty
    // text.
    if (in.bad())
        raiseFileError("Cannot read file", path, errno);
    // The text can differ from the file's bytes where these were not valid UTF-8, which is why a
    // copy is compared through sameBytes and not through this function.
    return toValidUtf8(content.str());
}

// The temporary lies in the target's own folder because rename cannot cross file systems. For
// data/sensors.json the pattern is data/.sensors.json.tmp-XXXXXX.
std::string temporaryPattern(const fs::path& path)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return (folder / ("." + path.filename().string() + std::string(temporaryMarker) + "XXXXXX")).string();
}

// Writes a temporary beside the target and renames it over the target, so a reader finds either
// the old file or the whole new one. Each failure before that removes the temporary and leaves the
// target as it was.
void writeTextFileAtomic(const fs::path& path, std::string_view text)
{
    const std::string pattern = temporaryPattern(path);
    // mkstemp writes the chosen name into its argument, so it needs a buffer of its own that ends
    // in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        raiseFileError("Cannot create file", path, errno);
    const fs::path temporary(name.data());

    auto fail = [&](std::string_view what) {
        // Saved first, because close and unlink may change errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        raiseFileError(what, path, error);
    };
    // mkstemp makes the file with mode 0600, so the usual 0644 is set here. The flush has to come
    // before the rename; otherwise a crash could leave the target's name on contents that never
    // reached the disk.
    if (!writeWhole(fd, text) || ::fchmod(fd, 0644) != 0 || !syncFile(fd))
        fail("Cannot write file");
    // After EINTR the descriptor is already gone on Linux and the data was flushed above, so the
    // save goes on.
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlink(temporary.c_str());
        raiseFileError("Cannot write file", path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        raiseFileError("Cannot rename file", path, error);
    }
}

namespace {

// The six characters mkstemp put in place of "XXXXXX": letters and digits.
bool isTemporaryName(const std::string& name)
{
    constexpr std::string_view marker = temporaryMarker;
    // Fewer than 12 characters cannot be such a name, and the check keeps the subtraction below
    // from wrapping around.
    if (name.size() < 1 + marker.size() + 6 || name.front() != '.')
        return false;
    const std::size_t at = name.size() - 6 - marker.size();
    // For .a.tmp-Ab3xY9, 13 characters long, the marker starts at 13 - 6 - 5 = 2. A smaller place
    // would leave no file name between the first dot and the marker.
    if (name.compare(at, marker.size(), marker) != 0 || at < 2)
        return false;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

} // namespace

// A file younger than the given age stays, since a save may still be writing it. An entry that
// cannot be examined or removed is left and not counted, and a folder that cannot be opened gives
// 0.
int removeStaleTemporaries(const fs::path& folder, fs::file_time_type::duration age)
{
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    if (ec)
        return 0;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!isTemporaryName(name) || !entry.is_regular_file(ec) || ec)
            continue;
        const auto written = entry.last_write_time(ec);
        if (ec || now - written < age)
            continue;
        if (fs::remove(entry.path(), ec)) {
            ++removed;
            consoleLine("Removed " + entry.path().string() + ", left by a save that did not finish");
        }
    }
    return removed;
}

namespace {

// The copies of sensors.json are sensors.json.bad, sensors.json-2.bad, sensors.json-3.bad and so
// on.
std::string copyName(const std::string& base, int n)
{
    return n == 1 ? base + ".bad" : base + "-" + std::to_string(n) + ".bad";
}

// Copies the file into a new one of that name, retrying each call a signal interrupts; a copy that did not
// finish is removed. The system error number of the failure; 0 once copied and flushed.
int copyIntoNewFile(const fs::path& from, const fs::path& to)
{
    int in = -1;
    do
        in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    while (in < 0 && errno == EINTR);
    if (in < 0)
        return errno;
    int out = -1;
    // O_EXCL makes the call fail with EEXIST when the name is taken, so an existing copy is not
    // overwritten.
    do
        out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    while (out < 0 && errno == EINTR);
    // Returns before the unlink at the end, which would otherwise delete a file that this call did
    // not create.
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(64 * 1024);
    while (error == 0) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        // A short write continues with the rest of the buffer: with 100 bytes read and 60 taken,
        // the next call offers the last 40.
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w >= 0)
                done += w;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (error == 0 && !syncFile(out))
        error = errno;
    // Linux closes the descriptor also when close reports EINTR: it must not be closed again.
    if (::close(out) != 0 && error == 0 && errno != EINTR)
        error = errno;
    ::close(in);
    if (error != 0)
        ::unlink(to.c_str());
    return error;
}

// The sizes are compared first, so files of different length are told apart without being read. A
// file that cannot be opened counts as different.
bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::ostringstream x;
    std::ostringstream y;
    x << first.rdbuf();
    y << second.rdbuf();
    return x.str() == y.str();
}

} // namespace

fs::path keptCopyOf(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {};
    const std::string base = path.filename().string();
    // Stops at the first free number, as keepDamagedFile hands out the lowest free one; a copy
    // behind a gap is not seen.
    for (int n = 1; n < 10000; ++n) {
        const fs::path copy = path.parent_path() / copyName(base, n);
        if (!fs::exists(copy, ec))
            return {};
        if (sameBytes(path, copy))
            return copy;
    }
    return {};
}

// The contents are not compared with the file, so copies of its earlier states are listed too.
// Like keptCopyOf, it ends at the first free number.
std::vector<fs::path> keptCopiesOf(const fs::path& path)
{
    std::vector<fs::path> copies;
    std::error_code ec;
    const std::string base = path.filename().string();
    for (int n = 1; n < 10000; ++n) {
        fs::path copy = path.parent_path() / copyName(base, n);
        if (!fs::exists(copy, ec))
            break;
        copies.push_back(std::move(copy));
    }
    return copies;
}

// An identical copy is reused, so starting again and again with the same damaged file does not
// pile up copies. If the .bad name holds other bytes, the new copy becomes -2.bad. An empty path
// means that no copy exists.
fs::path keepDamagedFile(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {};
    if (auto copy = keptCopyOf(path); !copy.empty())
        return copy;
    const std::string base = path.filename().string();
    for (int n = 1; n < 10000; ++n) {
        const fs::path copy = path.parent_path() / copyName(base, n);
        if (fs::exists(copy, ec))
            continue;
        const int error = copyIntoNewFile(path, copy);
        if (error == EEXIST)
            continue; // taken since it was looked at
        if (error != 0) {
            consoleLine("Could not keep the unreadable file " + path.string() + ": " + std::strerror(error));
            return {};
        }
        // Only a copy that is the original can stand for it once the original is replaced.
        if (!sameBytes(path, copy)) {
            // The copy may mix old and new contents, so it is not left behind as if it were the
            // original.
            fs::remove(copy, ec);
            consoleLine("Could not keep the unreadable file " + path.string() + ": it changed while it was copied");
            return {};
        }
        consoleLine("Kept the unreadable file " + path.string() + " as " + copy.string());
        return copy;
    }
    consoleLine("Could not keep the unreadable file " + path.string() + ": every copy name is taken");
    return {};
}

WriteOutcome rewriteJsonFile(const fs::path& path, const Json& document, DamagedFileGuard& guard)
{
    std::string text;
    // Encoding comes first, so a document that cannot be encoded leaves both the file and the
    // guard as they were.
    try {
        text = encodeJson(document);
    } catch (const std::exception& e) {
        consoleLine(path.filename().string() + " not written: " + e.what());
        return WriteOutcome::of(e);
    }
    return rewriteTextFile(path, text, guard);
}

WriteOutcome rewriteTextFile(const fs::path& path, std::string_view text, DamagedFileGuard& guard)
{
    try {
        // Has to come before the write: it throws while a needed copy cannot be made, and the
        // unreadable file then stays in place.
        guard.beforeRewrite(path);
        writeTextFileAtomic(path, text);
        return {};
    } catch (const std::exception& e) {
        consoleLine(path.filename().string() + " not written: " + e.what());
        return WriteOutcome::of(e);
    }
}

bool DamagedFileGuard::markIfLossy(const ReadLog& log, std::string_view fileName)
{
    if (!log.lossy())
        return false;
    for (const auto& what : log.skipped)
        consoleLine(std::string(fileName) + ": skipped " + what);
    damaged = true;
    return true;
}

// Does nothing when the copy was already made at the read, since keepNow has then cleared damaged.
// Otherwise this is the second try.
void DamagedFileGuard::beforeRewrite(const fs::path& path)
{
    if (!damaged)
        return;
    std::error_code ec;
    // A file that has gone meanwhile has nothing left to lose; one that cannot even be looked at might.
    const bool present = fs::exists(path, ec) || ec;
    if (present && keepCopy(path).empty())
        throw FileError("Cannot keep the unreadable file, path = '" + path.string() + "'");
    // Cleared so that later saves do not copy the good file that is about to be written.
    damaged = false;
}

void DamagedFileGuard::readWhole()
{
    damaged = false;
    partly = false;
    kept.clear();
    lastCauses.clear();
}

void DamagedFileGuard::readInPart(const fs::path& file, const ReadLog& log, std::string_view fileName)
{
    partly = true;
    lastCauses = log.causes;
    // Asked before keepNow makes the copy, so the skipped entries are printed the first time this
    // content is met and not at every start.
    if (keptCopyOf(file).empty())
        markIfLossy(log, fileName);
    keepNow(file);
}

// The copy already holds the entries that were left out, so damaged is cleared and the next save
// may replace the file without another copy.
void DamagedFileGuard::readInPartKeptAs(const fs::path& copy, const ReadLog& log)
{
    partly = true;
    lastCauses = log.causes;
    damaged = false;
    kept = copy;
}

void DamagedFileGuard::readFailed(const fs::path& file, std::string_view fileName, std::string_view failure,
                                  const std::exception& why)
{
    partly = false;
    kept.clear();
    // A value of the wrong kind tells its cause in both languages; a system error by its number.
    const auto* readError = dynamic_cast<const JsonReadError*>(&why);
    lastCauses = {readError ? readError->cause()
                            : ReadCause{why.what(), failureCauseText(AppLocalizations::chinese(), why)}};
    // Three cases follow. A missing file ends here with no copy and no message, a file that exists
    // is kept at once, and one whose existence cannot be determined is marked damaged, so that
    // beforeRewrite looks again before a save.
    std::error_code ec;
    const bool there = fs::exists(file, ec);
    // No file yet is how a new data folder starts.
    if (!there && !ec)
        return;
    if (!there || keptCopyOf(file).empty())
        consoleLine(std::string(fileName) + " " + std::string(failure) + ": " + why.what());
    if (there)
        keepNow(file);
    else
        damaged = true;
}

bool DamagedFileGuard::keepNow(const fs::path& path)
{
    // Set before the attempt, so that it stays set when no copy comes about and beforeRewrite has
    // to make one.
    damaged = true;
    kept = keepCopy(path);
    if (kept.empty())
        return false;
    damaged = false;
    return true;
}

} // namespace sonvarex
