#pragma once
// A page's message side for tests: a chosen text table and every text the core showed on it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/UiContext.h"

namespace sonvarex::testing {

class RecordingMessages : public UiContext {
public:
    explicit RecordingMessages(const AppLocalizations& table = AppLocalizations::english()) : table(&table) {}

    const AppLocalizations& localizations() const override { return *table; }
    void showSnackBar(std::string_view text, std::chrono::milliseconds duration) override
    {
        shown.emplace_back(text);
        lastDuration = duration;
    }

    std::vector<std::string> shown; // oldest first
    std::chrono::milliseconds lastDuration{0};

private:
    const AppLocalizations* table;
};

} // namespace sonvarex::testing
