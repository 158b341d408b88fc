/*
 * Turns a caught exception into a sentence for the user. errorNumberOf looks for a system error
 * number in it, systemCauseText words that number, and failureText joins the cause to what failed;
 * an exception without a number contributes its own what() text.
 */
#include "model/FailureCause.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "model/TextUtilities.h"

namespace sonvarex {

std::string systemCauseText(const AppLocalizations& localizations, int errorNumber)
{
    switch (errorNumber) {
    case 0:
        return {};
    case ENOSPC:
        return std::string(localized(localizations, "no space left on the disk", "磁盘空间不足"));
    case EACCES:
    case EPERM:
        return std::string(localized(localizations, "no permission", "没有权限"));
    case EROFS:
        return std::string(localized(localizations, "the disk is read-only", "磁盘为只读"));
    case ENOENT:
        return std::string(localized(localizations, "the file or folder is missing", "文件或文件夹不存在"));
    case EDQUOT:
        return std::string(localized(localizations, "the disk quota is used up", "磁盘配额已用完"));
    case ENOTDIR:
        return std::string(localized(localizations, "a file stands where a folder belongs", "应为文件夹的位置是一个文件"));
    case EISDIR:
        return std::string(localized(localizations, "a folder stands where the file belongs", "应为文件的位置是一个文件夹"));
    case EFBIG:
        return std::string(localized(localizations, "the file is too large", "文件过大"));
    case EIO:
        return std::string(localized(localizations, "input/output error of the disk", "磁盘输入/输出错误"));
    // The returned string copies the system's text at once, which matters because a later strerror
    // call may overwrite its buffer.
    default:
        return std::strerror(errorNumber);
    }
}

int errorNumberOf(const std::exception& failure)
{
    if (const auto* caused = dynamic_cast<const CausedError*>(&failure))
        return caused->errorNumber();
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
        // Numbers of other categories have other meanings: value 1 of the iostream category would
        // otherwise be read as EPERM and reported as "no permission".
        const std::error_category& category = system->code().category();
        if (category == std::system_category() || category == std::generic_category())
            return system->code().value();
    }
    return 0;
}

std::string failureCauseText(const AppLocalizations& localizations, const std::exception& failure)
{
    const int error = errorNumberOf(failure);
    // Zero means that no number was found, so the exception's own text is used.
    return error != 0 ? systemCauseText(localizations, error) : std::string(failure.what());
}

std::string failureText(const AppLocalizations& localizations, std::string_view what, std::string_view cause)
{
    const std::string_view fullStop = localized(localizations, ".", "。");
    const std::string_view trimmedCause = trimmedText(cause);
    if (trimmedCause.empty())
        return asSentence(what, fullStop);
    // Trailing points and colons go before the separator is added, so "Save failed." with a cause
    // continues as "Save failed: ..." and not "Save failed.: ...".
    std::string head(trimmedText(what));
    while (!head.empty() && (head.back() == '.' || head.back() == ':'))
        head.pop_back();
    return asSentence(head + std::string(localized(localizations, ": ", "：")) + std::string(trimmedCause), fullStop);
}

std::string settingsNotSavedText(const AppLocalizations& localizations, const std::exception& failure)
{
    return failureText(localizations, localized(localizations, "The settings could not be saved", "设置无法保存"),
                       failureCauseText(localizations, failure));
}

} // namespace sonvarex
