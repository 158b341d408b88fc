#pragma once
// A FolderOpener that records the files it was asked to show and answers as told.

#include <filesystem>
#include <vector>

#include "engine/record/FolderOpener.h"

namespace sonvarex::testing {

class FakeFolderOpener : public FolderOpener {
public:
    bool showInFolder(const std::filesystem::path& file) override
    {
        shown.push_back(file);
        return answer;
    }

    bool answer = true;
    std::vector<std::filesystem::path> shown;
};

} // namespace sonvarex::testing
