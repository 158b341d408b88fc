#include "engine/analysis/SurveyLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "engine/record/RecordPaths.h"
#include "model/NumberText.h"
#include "storage/DataFolder.h"

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

void addNumber(std::string& text, double x)
{
    char digits[realTextCapacity];
    text += ',';
    text.append(digits, writeRealText(digits, x));
}

// The local zone's offset from UTC at a local time, s; a time the zone skips or repeats takes mktime's choice.
long utcOffsetAt(const LocalDateTime& t)
{
    std::tm fields{};
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    fields.tm_hour = t.hour;
    fields.tm_min = t.minute;
    fields.tm_sec = t.second;
    fields.tm_isdst = -1;
    if (std::mktime(&fields) == static_cast<std::time_t>(-1))
        return 0;
    return fields.tm_gmtoff;
}

} // namespace

std::string isoLocalTimeText(const LocalDateTime& t)
{
    const long offset = utcOffsetAt(t);
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    return cformat("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", t.year, t.month, t.day, t.hour, t.minute,
                   t.second, t.millisecond, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

std::string surveyLogFileName(const LocalDateTime& t)
{
    return cformat("%04d%02d%02dT%02d%02d%02d.csv", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string surveyLogHeader(const NoiseSurvey& survey)
{
    const std::string plain = " (" + survey.plainLabel() + ")";
    const std::string weighted = " (" + survey.label() + ")";
    const std::string& x = survey.letter();
    std::string header =
        "Start,L" + x + "eq" + plain + ",L" + x + "Fmax" + plain + ",L" + x + "Fmin" + plain + ",L" + x + "E" + plain;
    for (const int n : survey.percentiles())
        header += ",L" + std::to_string(n) + weighted;
    for (const std::string& band : survey.bandLabels())
        header += "," + band + weighted;
    return header + "\r\n";
}

std::string surveyLogRow(const SurveyInterval& interval)
{
    std::string row = isoLocalTimeText(interval.start);
    for (const double level : {interval.equivalentLevel, interval.fastMax, interval.fastMin, interval.exposureLevel})
        addNumber(row, level);
    for (const double level : interval.percentileLevels)
        addNumber(row, level);
    for (const double level : interval.bandLevels)
        addNumber(row, level);
    return row + "\r\n";
}

std::string surveyLogFailureText(const AppLocalizations& l, const FileError& failure)
{
    return failureText(l, localized(l, "The level log could not be written", "声级日志无法写入"),
                       failureCauseText(l, failure));
}

WriteOutcome SurveyLog::open(const NoiseSurvey& survey)
{
    try {
        if (folder.empty())
            folder = dataFolder() / "logs";
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            return WriteOutcome(systemFileError("Cannot create folder", folder, ec.value()));
        const fs::path path = freeRecordFileName(folder, surveyLogFileName(survey.runStart()));
        int fd = -1;
        do
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return WriteOutcome(systemFileError("Cannot create file", path, errno));
        file = UniqueFd(fd);
        current = path;
        size = 0;
        cut = false;
        return {};
    } catch (const std::exception& e) {
        return WriteOutcome::of(e);
    }
}

WriteOutcome SurveyLog::follow(const NoiseSurvey& survey)
{
    if (survey.run() != run) {
        // A new run, a new file; the last one is whole already.
        run = survey.run();
        written = 0;
        file.reset();
        current.clear();
    }
    const auto& held = survey.intervals();
    const std::int64_t oldest = survey.finishedCount() - static_cast<std::int64_t>(held.size());
    if (survey.finishedCount() <= written || !survey.started())
        return {};
    if (!file.isOpen())
        if (WriteOutcome opened = open(survey); !opened)
            return opened;

    std::string text = size == 0 ? surveyLogHeader(survey) : std::string();
    // Rows that a long failure let fall out of the survey's memory are gone; the others follow in order.
    const std::int64_t from = std::max(written, oldest);
    for (std::int64_t i = from; i < survey.finishedCount(); ++i)
        text += surveyLogRow(held[static_cast<std::size_t>(i - oldest)]);
    // A row cut short that could not be taken back at the failure goes before the next rows do.
    if (cut && (::ftruncate(file.get(), static_cast<off_t>(size)) != 0 || !syncFile(file.get())))
        return WriteOutcome(systemFileError("Cannot write file", current, errno));
    cut = false;
    if (!writeWhole(file.get(), text) || !syncFile(file.get())) {
        const int error = errno;
        // Whatever part of the rows went in is taken back, so the file ends on a whole row.
        cut = ::ftruncate(file.get(), static_cast<off_t>(size)) != 0 || !syncFile(file.get());
        return WriteOutcome(systemFileError("Cannot write file", current, error));
    }
    size += static_cast<std::int64_t>(text.size());
    written = survey.finishedCount();
    return {};
}

} // namespace sonvarex
