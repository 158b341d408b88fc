#include "engine/record/RecordPaths.h"

#include "storage/DataFolder.h"

namespace sonvarex {

std::filesystem::path recordsFolder() { return dataFolder() / "records"; }

std::filesystem::path resolveRecordPath(const std::string& dataFile) {
    const std::filesystem::path file(dataFile); // the stored UTF-8 bytes are the native form on Linux
    if (file.is_absolute())
        return file;
    return recordsFolder() / file;
}

} // namespace sonvarex
