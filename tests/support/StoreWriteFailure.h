#pragma once
// A data folder whose stores can still read their files but no longer write them, for the tests of what a page
// tells and keeps when a save fails.

#include <filesystem>
#include <optional>
#include <string>

#include "storage/DataFolder.h"
#include "support/TestSupport.h"

namespace sonvarex::testing {

// Moves the data folder, with its files, under a path so long that each file still opens but no temporary
// name beside it fits: every store's write fails from then on, also for root. The folder goes with the
// test's own.
inline void makeStoreWritesFail(const TempDataFolder& folder)
{
    namespace fs = std::filesystem;
    constexpr std::size_t dataFolderLength = 4074;
    fs::path documents = folder.documents();
    while (documents.string().size() + 1 + 255 + 9 < dataFolderLength)
        documents /= std::string(255, 'd');
    documents /= std::string(dataFolderLength - documents.string().size() - 1 - 9, 'd');
    fs::create_directories(documents / "sonvarex");
    if (fs::exists(folder.data()))
        for (const auto& entry : fs::directory_iterator(folder.data()))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), documents / "sonvarex" / entry.path().filename());
    setDocumentsLookup([documents]() -> std::optional<fs::path> { return documents; });
}

} // namespace sonvarex::testing
