#pragma once
// What the calibration screen tests share: scripted answers to the run page's questions, and a data folder
// whose stores can still read their files but no longer write them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screens/calibration/CalibrationRunState.h"
#include "storage/DataFolder.h"
#include "support/TestSupport.h"

namespace sonvarex::testing {

// Answers the questions in order (a question beyond the list is dismissed) and notes what was asked.
class ScriptedQuestions : public ui::CalibrationRunQuestions {
public:
    std::optional<bool> confirm(const std::string& message) override
    {
        asked.push_back(message);
        if (next >= answers.size())
            return std::nullopt;
        return answers[next++];
    }
    std::optional<bool> modifySensitivity(std::size_t, const std::vector<ui::SensitivityChoice>& choices,
                                          std::size_t& chosen) override
    {
        offered = choices;
        chosen = pick;
        return modifyAnswer;
    }

    std::vector<std::optional<bool>> answers;
    std::vector<std::string> asked;
    std::optional<bool> modifyAnswer = true;
    std::size_t pick = 0;
    std::vector<ui::SensitivityChoice> offered;

private:
    std::size_t next = 0;
};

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
