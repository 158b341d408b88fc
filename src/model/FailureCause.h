#pragma once
// A failure's cause as the user reads it, in the page's language. The common system causes (no space, no
// permission, a read-only disk, a missing file, a full quota, an I/O error, a file or folder where the other
// belongs, a file past its size limit) have texts of their own in both languages; any other cause adds the
// system's own text.

#include <stdexcept>
#include <string>
#include <string_view>

#include "model/AppLocalizations.h"

namespace sonvarex {

// An error that keeps the system error number it came from beside its English console text, so that a page
// can tell its cause in its own language.
class CausedError : public std::runtime_error {
public:
    CausedError(const std::string& message, int errorNumber) : std::runtime_error(message), error(errorNumber) {}
    int errorNumber() const { return error; }

private:
    int error;
};

// The cause of a system error number: "no space left on the disk" / "磁盘空间不足", ...; a number without a
// text of its own gives the system's text. 0 gives an empty text.
std::string systemCauseText(const AppLocalizations& localizations, int errorNumber);

// The system error number a failure carries: a CausedError's, a std::system_error's (std::filesystem_error
// included) when its category is the system's or the generic one; else 0.
int errorNumberOf(const std::exception& failure);

// The cause of a failure in the page's language: the text of its error number when it carries one, else its
// own text.
std::string failureCauseText(const AppLocalizations& localizations, const std::exception& failure);

// What failed and why, as one sentence of the page's language: "Save sensor failed: no space left on the
// disk." / "保存传感器失败：磁盘空间不足。". An empty cause gives what failed alone, as a sentence.
std::string failureText(const AppLocalizations& localizations, std::string_view what, std::string_view cause);

// A settings save that failed, with its cause: "The settings could not be saved: ..." / "设置无法保存：...".
std::string settingsNotSavedText(const AppLocalizations& localizations, const std::exception& failure);

} // namespace sonvarex
