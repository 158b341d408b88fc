#include "storage/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "model/Console.h"
#include "storage/DataFolder.h"

namespace sonvarex {

DataFolderLock::~DataFolderLock()
{
    release();
}

bool DataFolderLock::acquire(const std::filesystem::path& folder)
{
    release();
    folder_ = folder;
    const std::filesystem::path path = folder / fileName;
    // Opened without O_CREAT first, so that a refused start does not even create the file.
    int file = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0 && errno == ENOENT)
        file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
        consoleLine("The data folder's lock " + path.string() + " cannot be opened: " + std::strerror(errno));
        return true; // a folder that cannot even hold the file will tell its own story
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            ::close(file);
            return false;
        }
        consoleLine("The data folder " + folder.string() + " cannot be locked: " + std::strerror(error));
    }
    fd = file;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The process id is for people only; the lock holds without it.
    }
    return true;
}

bool DataFolderLock::acquireDataFolder()
{
    std::filesystem::path folder;
    try {
        folder = dataFolder();
    } catch (const DataFolderError& e) {
        consoleLine(std::string("No lock on the data folder: ") + e.what());
        return true;
    }
    return acquire(folder);
}

void DataFolderLock::release()
{
    if (fd >= 0) {
        ::close(fd); // lets go of the lock
        fd = -1;
    }
}

} // namespace sonvarex
