#pragma once
// One running instance per data folder: an exclusive lock on the file "sonvarex.lock" of the folder, held for
// the life of the object. The system lets go of the lock of a process that dies, so the file a dead process
// left behind is simply taken over.

#include <filesystem>

namespace sonvarex {

class DataFolderLock {
public:
    static constexpr const char* fileName = "sonvarex.lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // True when this object now holds the folder's lock (it writes its process id into the file). False when
    // another holder, in this process or another, has it: then nothing is created, changed or left open. A
    // file system without locks gives true, with a console line.
    bool acquire(const std::filesystem::path& folder);
    // The data folder's lock; true also when no data folder can be found (the stores then say why).
    bool acquireDataFolder();
    void release();
    bool held() const { return fd >= 0; }
    // The folder of the last acquire.
    const std::filesystem::path& folder() const { return folder_; }

private:
    int fd = -1;
    std::filesystem::path folder_;
};

} // namespace sonvarex
