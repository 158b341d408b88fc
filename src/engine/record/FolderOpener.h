#pragma once
// The platform's way of showing a file in its folder: the desktop's file manager with the file selected, or
// at least the folder opened. The application gives the desktop one, tests a fake.

#include <filesystem>
#include <string>

#include "model/Enumerations.h"

namespace sonvarex {

class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    // Whether the platform reports that it showed the file or opened the folder that holds it.
    virtual bool showInFolder(const std::filesystem::path& file) = 0;
};

// The outcome of showing a record file in its folder.
struct ShareResult {
    ShareFileRFlag status = ShareFileRFlag::Other;
    std::string message;
};

} // namespace sonvarex
