/*
 * Converts local date-times between clock readings, calendar fields, text and counts of time.
 * Arithmetic goes through a day number counted from 1970-01-01: differences are taken between such
 * counts, and addMilliseconds turns the shifted count back into fields. No time zone enters that
 * arithmetic, so differences and sums follow the written clock time; the system's zone is applied
 * only where an epoch time becomes fields. Parsing uses small helpers that advance a shared
 * position and ends with the range check of valid.
 */
#include "model/DateTime.h"

#include <chrono>
#include <ctime>

#include "model/NumberText.h"

namespace sonvarex {

namespace {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; valid tests it before calling.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    // Years start in March here, so the leap day falls at the end: January and February count as
    // months 10 and 11 of the year before.
    y -= m <= 2;
    // Rounds down for negative years too: January of year 0 gives y = -1 and era -1, which keeps
    // yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 era is 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468
    // is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The proleptic Gregorian date of a count of days since 1970-01-01.
void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365: day 0 has doe 135080, and
    // 134991 / 365 gives 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

std::int64_t civilMicroseconds(const LocalDateTime& t)
{
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day);
    const std::int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return seconds * 1000000 + t.millisecond * 1000 + t.microsecond;
}

// On failure neither the position nor the value changes.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value)
{
    if (pos + count > text.size())
        return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    pos += count;
    value = v;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

LocalDateTime LocalDateTime::fromEpochMilliseconds(std::int64_t milliseconds)
{
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t rest = milliseconds % 1000;
    // Division truncates towards zero, so -1 ms first gives second 0 and rest -1; this makes it
    // second -1 and 999 ms.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    const auto ts = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&ts, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = static_cast<int>(rest);
    return t;
}

LocalDateTime LocalDateTime::now()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // One clock reading supplies both parts, so the microseconds belong to the same millisecond.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    std::int64_t millis = micros / 1000;
    LocalDateTime t = fromEpochMilliseconds(millis);
    t.microsecond = static_cast<int>(micros % 1000);
    return t;
}

bool LocalDateTime::valid() const
{
    return year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month)
           && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59
           && millisecond >= 0 && millisecond <= 999 && microsecond >= 0 && microsecond <= 999;
}

std::int64_t microsecondsBetween(const LocalDateTime& a, const LocalDateTime& b)
{
    return civilMicroseconds(b) - civilMicroseconds(a);
}

LocalDateTime addMilliseconds(const LocalDateTime& t, std::int64_t milliseconds)
{
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day);
    std::int64_t ms = ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.millisecond + milliseconds;
    std::int64_t dayOf = ms / 86400000;
    ms %= 86400000;
    // Needed for times before 1970: a count of -1 becomes 23:59:59.999 of day -1.
    if (ms < 0) {
        ms += 86400000;
        --dayOf;
    }
    LocalDateTime out;
    civilFromDays(dayOf, out.year, out.month, out.day);
    out.hour = static_cast<int>(ms / 3600000);
    out.minute = static_cast<int>(ms / 60000 % 60);
    out.second = static_cast<int>(ms / 1000 % 60);
    out.millisecond = static_cast<int>(ms % 1000);
    // Adding whole milliseconds can't change this part.
    out.microsecond = t.microsecond;
    return out;
}

std::string dateTimeText(const LocalDateTime& t)
{
    std::string text = cformat("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                               t.second, t.millisecond);
    // The fraction thus has three or six digits, and parseDateTimeText reads both.
    if (t.microsecond != 0)
        text += cformat("%03d", t.microsecond);
    return text;
}

std::optional<LocalDateTime> parseDateTimeText(std::string_view text)
{
    LocalDateTime t;
    std::size_t pos = 0;
    if (!readDigits(text, pos, 4, t.year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, t.month)
        || !expect(text, pos, '-') || !readDigits(text, pos, 2, t.day))
        return std::nullopt;
    t.hour = t.minute = t.second = 0;
    // A date alone leaves hour, minute and second at 0. Once a time follows, hour and minute are
    // required, while seconds and their fraction are optional.
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T')
            return std::nullopt;
        ++pos;
        if (!readDigits(text, pos, 2, t.hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, t.minute))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!readDigits(text, pos, 2, t.second))
                return std::nullopt;
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                std::int64_t micros = 0;
                std::size_t digits = 0;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    // Digits past the sixth are dropped, not rounded; fewer are padded below, so
                    // ".5" becomes 500000 microseconds, stored as 500 ms.
                    if (digits < 6)
                        micros = micros * 10 + (text[pos] - '0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0)
                    return std::nullopt;
                for (std::size_t d = digits; d < 6; ++d)
                    micros *= 10;
                t.millisecond = static_cast<int>(micros / 1000);
                t.microsecond = static_cast<int>(micros % 1000);
            }
        }
    }
    // Refuses trailing text such as a zone letter, and impossible dates such as 30 February.
    if (pos != text.size() || !t.valid())
        return std::nullopt;
    return t;
}

std::int64_t epochMillisecondsNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace sonvarex
