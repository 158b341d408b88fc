#pragma once
// What the calibration screen tests share: scripted answers to the run page's questions (and makeStoreWritesFail).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screens/calibration/CalibrationRunState.h"
#include "support/StoreWriteFailure.h"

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

} // namespace sonvarex::testing
