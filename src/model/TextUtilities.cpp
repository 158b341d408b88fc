/*
 * Text helpers without shared state that work on UTF-8 as bytes and look at whole characters only
 * where a cut or a control-character test needs them. The file-name cleaner is the long path: its
 * input is first made valid UTF-8, because the splitter trusts lead bytes, then filtered character
 * by character, trimmed, tested against device names and at last cut to size. The other functions
 * format a date, trim, lower or end a text.
 */
#include "model/TextUtilities.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "model/JsonText.h"
#include "model/NumberText.h"

namespace sonvarex {

namespace {

// Splits valid UTF-8 into its characters (each a byte range).
std::vector<std::string_view> characters(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length: 0xE4 is below 0xF0, so it takes 3 bytes. A stray
        // continuation byte would count as a lead of 2, hence the need for valid input.
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, std::min(length, text.size() - i)));
        i += length;
    }
    return out;
}

// Needs a non-empty character. The shifted mask strips the length bits of the lead byte: for the
// bytes C2 85, 0x7F >> 2 is 0x1F, which leaves 2, and (2 << 6) | 5 gives 0x85.
std::uint32_t codePoint(std::string_view character)
{
    const auto c0 = static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        return c0;
    std::uint32_t code = c0 & (0x7F >> character.size());
    for (std::size_t k = 1; k < character.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
    return code;
}

bool isReservedDeviceName(std::string_view name)
{
    // Only the part before the first dot counts, so "con.txt" is reserved too; without a dot, npos
    // makes the stem the whole name.
    const std::size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    std::string lower;
    for (char c : stem)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul")
        return true;
    return lower.size() == 4 && (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0)
           && std::isdigit(static_cast<unsigned char>(lower[3]));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}


void removeTrailingDotsAndBlanks(std::string& name)
{
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string cutToBytes(std::string_view text, std::size_t maxBytes)
{
    std::string out;
    for (auto character : characters(text)) {
        if (out.size() + character.size() > maxBytes)
            break;
        out.append(character);
    }
    return out;
}

} // namespace

std::string formatDateTime(const LocalDateTime& t)
{
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string sanitizeFileName(std::string_view rawName, std::size_t maxBytes)
{
    static constexpr std::string_view fallback = "record";
    static constexpr std::string_view reserved = "/?<>\\:*|\"";

    const std::string valid = toValidUtf8(rawName);
    std::string name;
    for (auto character : characters(valid)) {
        const std::uint32_t code = codePoint(character);
        if (character.size() == 1 && reserved.find(character[0]) != std::string_view::npos)
            continue;
        if (code <= 0x1F || (code >= 0x80 && code <= 0x9F))
            continue;
        name.append(character);
    }
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; }))
        name.clear();
    // Trimming precedes the device-name test, so " nul " is caught as "nul".
    name = std::string(trimmedText(name));
    if (isReservedDeviceName(name))
        name.clear();
    removeTrailingDotsAndBlanks(name);

    if (name.size() > maxBytes) {
        const std::size_t dot = name.rfind('.');
        // An extension, its dot included, is kept up to a quarter of the limit, 63 bytes of 255. A
        // 300-byte name ending in ".wav" keeps 251 bytes of its stem plus those 4.
        const bool keepExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= maxBytes / 4;
        if (keepExtension) {
            const std::string extension = name.substr(dot);
            name = cutToBytes(name.substr(0, dot), maxBytes - extension.size()) + extension;
        } else {
            name = cutToBytes(name, maxBytes);
            // The cut can expose a dot or space that stood inside the longer name, so the end is
            // cleaned again.
            removeTrailingDotsAndBlanks(name);
        }
    }
    if (name.empty())
        name = cutToBytes(fallback, maxBytes);
    return name;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmedText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    // The result is a view into the caller's text and must not outlive it.
    return text.substr(begin, end - begin);
}

std::string asSentence(std::string_view text, std::string_view fullStop)
{
    const std::string_view trimmed = trimmedText(text);
    if (trimmed.empty())
        return {};
    for (const std::string_view end : {".", "?", "!", "。", "？", "！"})
        if (trimmed.ends_with(end))
            return std::string(trimmed);
    return std::string(trimmed) + std::string(fullStop);
}

} // namespace sonvarex
