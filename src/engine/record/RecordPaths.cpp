#include "engine/record/RecordPaths.h"

#include <system_error>

#include "storage/DataFolder.h"

namespace sonvarex {

std::filesystem::path recordsFolder() { return dataFolder() / "records"; }

std::filesystem::path resolveRecordPath(const std::string& dataFile) {
    const std::filesystem::path file(dataFile); // the stored UTF-8 bytes are the native form on Linux
    if (file.is_absolute())
        return file;
    return recordsFolder() / file;
}

std::filesystem::path freeRecordFileName(const std::filesystem::path& folder, const std::filesystem::path& fileName)
{
    const std::string stem = fileName.stem().string();
    const std::string extension = fileName.extension().string();
    std::error_code ec;
    std::filesystem::path candidate = folder / fileName;
    for (int n = 2; std::filesystem::exists(candidate, ec); ++n)
        candidate = folder / (stem + "-" + std::to_string(n) + extension);
    return candidate;
}

} // namespace sonvarex
