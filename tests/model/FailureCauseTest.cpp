/*
 * Checks how a failure becomes a message in the page's language. An exception gives up its system
 * error number, the number becomes a short cause in English or Chinese, and the cause is joined to
 * a text that says what failed. The tests take these steps in that order, and the third runs the
 * first two together on one exception.
 */
#include "model/FailureCause.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <future>
#include <system_error>

namespace sonvarex {
namespace {

TEST(FailureCause, CommonSystemCausesHaveTheirOwnTextInBothLanguages)
{
    struct Case {
        int error;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {ENOSPC, "no space left on the disk", "磁盘空间不足"},
        {EACCES, "no permission", "没有权限"},
        {EPERM, "no permission", "没有权限"},
        {EROFS, "the disk is read-only", "磁盘为只读"},
        {ENOENT, "the file or folder is missing", "文件或文件夹不存在"},
        {EDQUOT, "the disk quota is used up", "磁盘配额已用完"},
        {EIO, "input/output error of the disk", "磁盘输入/输出错误"},
        // Where the data folder or a file is of the other kind, and a file past the size limit.
        {ENOTDIR, "a file stands where a folder belongs", "应为文件夹的位置是一个文件"},
        {EISDIR, "a folder stands where the file belongs", "应为文件的位置是一个文件夹"},
        {EFBIG, "the file is too large", "文件过大"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemCauseText(AppLocalizations::english(), c.error), c.english) << c.error;
        EXPECT_EQ(systemCauseText(AppLocalizations::chinese(), c.error), c.chinese) << c.error;
    }
    // Any other cause is the system's own text; none is none.
    EXPECT_EQ(systemCauseText(AppLocalizations::chinese(), EMFILE), std::strerror(EMFILE));
    EXPECT_EQ(systemCauseText(AppLocalizations::english(), 0), "");
}

TEST(FailureCause, TheErrorNumberComesFromEveryKindOfSystemFailure)
{
    EXPECT_EQ(errorNumberOf(CausedError("Cannot write", ENOSPC)), ENOSPC);
    // The code given here is a portable std::errc value, yet it must come back as the errno number
    // EACCES, so that the lookup of texts needs one kind of number only.
    EXPECT_EQ(errorNumberOf(std::filesystem::filesystem_error(
                  "cannot create directories", std::make_error_code(std::errc::permission_denied))),
              EACCES);
    EXPECT_EQ(errorNumberOf(std::system_error(std::make_error_code(std::errc::read_only_file_system))), EROFS);
    EXPECT_EQ(errorNumberOf(std::runtime_error("plain")), 0);
    // A number of another category is not the system's.
    EXPECT_EQ(errorNumberOf(std::system_error(std::make_error_code(std::future_errc::no_state))), 0);
}

TEST(FailureCause, TheCauseIsInThePagesLanguageWithoutTheSystemsEnglish)
{
    const std::filesystem::filesystem_error denied("filesystem error: cannot create directories",
                                                   std::make_error_code(std::errc::permission_denied));
    // The Chinese text rests on the error code; the exception's own English words are dropped.
    // Without a code, as in the next check, what() is the one cause there is and passes through as
    // it stands.
    EXPECT_EQ(failureCauseText(AppLocalizations::chinese(), denied), "没有权限");
    EXPECT_EQ(failureCauseText(AppLocalizations::english(), std::runtime_error("not a WAV file")), "not a WAV file");
}

TEST(FailureCause, WhatAndWhyReadAsOneSentence)
{
    struct Case {
        const AppLocalizations& localizations;
        const char* what;
        const char* cause;
        const char* expected;
    };
    // A full stop at the end of either part gives way to the joining colon and a single closing
    // stop. A cause that is empty or only blanks leaves out the colon, and a text already ended by
    // "!" gets no further stop.
    const Case cases[] = {
        {AppLocalizations::english(), "Save sensor failed", "no space left on the disk",
         "Save sensor failed: no space left on the disk."},
        {AppLocalizations::chinese(), "保存传感器失败", "磁盘空间不足", "保存传感器失败：磁盘空间不足。"},
        {AppLocalizations::english(), "Export failed.", "the file or folder is missing.",
         "Export failed: the file or folder is missing."},
        {AppLocalizations::english(), "Save sensor failed!", "", "Save sensor failed!"},
        {AppLocalizations::chinese(), "导出失败", "  ", "导出失败。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureText(c.localizations, c.what, c.cause), c.expected) << c.what;
}

} // namespace
} // namespace sonvarex
