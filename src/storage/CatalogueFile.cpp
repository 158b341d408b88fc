/*
 * Cuts the list of a catalogue's JSON text into the exact texts of its elements, and builds such a
 * text again for a save, so that entries that did not read go back as they stood. JsonSteps walks
 * the text, and elementTexts and listElementTexts return views into the caller's string, valid
 * only while that string lives. keptCopyHoldingEntries compares those views with the texts of
 * unread entries. catalogueTextKeeping joins encoded and raw entries, then checks its own result
 * with listElementTexts and decodeJson before returning it.
 */
#include "storage/CatalogueFile.h"

#include <algorithm>

namespace sonvarex {

namespace {

// Steps over JSON text that is known to decode: only where each value begins and ends matters.
class JsonSteps {
public:
    explicit JsonSteps(std::string_view text) : text(text)
    {
        // The decoder passes over a byte order mark.
        if (text.starts_with("\xEF\xBB\xBF"))
            at = 3;
    }

    std::size_t place() const { return at; }
    std::string_view since(std::size_t start) const { return text.substr(start, at - start); }

    void skipSpace()
    {
        while (at < text.size() && std::string_view(" \t\r\n").find(text[at]) != std::string_view::npos)
            ++at;
    }
    // Leading space is passed over even when the character is not there, so a failed take leaves
    // the position at the next character and the caller can try another.
    bool take(char c)
    {
        skipSpace();
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    }
    bool isAt(char c)
    {
        skipSpace();
        return at < text.size() && text[at] == c;
    }

    // At its opening quote; after the closing one.
    bool skipString()
    {
        for (++at; at < text.size(); ++at) {
            if (text[at] == '\\')
                ++at;
            else if (text[at] == '"')
                return ++at <= text.size();
        }
        return false;
    }

    // Moves past one value of whatever kind. For {"a":[1,"]"]} the depth goes 1, 2, 1, 0 and the
    // position ends just after the last brace; the bracket inside the string is not counted,
    // because skipString passes the string whole.
    bool skipValue()
    {
        skipSpace();
        if (at >= text.size())
            return false;
        if (text[at] == '"')
            return skipString();
        // A number, true, false or null runs up to the next comma, closing bracket or space. The
        // word itself is not checked.
        if (text[at] != '{' && text[at] != '[') {
            while (at < text.size() && std::string_view(",]} \t\r\n").find(text[at]) == std::string_view::npos)
                ++at;
            return true;
        }
        int depth = 0;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            ++at;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }

private:
    std::string_view text;
    std::size_t at = 0;
};

// An empty list gives an empty vector, while none means that no well-formed list stood here. Space
// around an element is not part of its text: [ 1, {"a":2} ] gives 1 and {"a":2}.
std::optional<std::vector<std::string_view>> elementTexts(JsonSteps& steps)
{
    std::vector<std::string_view> texts;
    if (!steps.take('['))
        return std::nullopt;
    if (steps.take(']'))
        return texts;
    do {
        steps.skipSpace();
        const std::size_t start = steps.place();
        if (!steps.skipValue())
            return std::nullopt;
        texts.push_back(steps.since(start));
    } while (steps.take(','));
    if (!steps.take(']'))
        return std::nullopt;
    return texts;
}

} // namespace

std::optional<std::vector<std::string_view>> listElementTexts(std::string_view text, std::string_view listKey)
{
    JsonSteps steps(text);
    if (!steps.take('{'))
        return std::nullopt;
    std::optional<std::vector<std::string_view>> found;
    if (steps.take('}'))
        return found;
    do {
        if (!steps.isAt('"'))
            return std::nullopt;
        const std::size_t start = steps.place();
        if (!steps.skipString())
            return std::nullopt;
        const std::string_view key = steps.since(start);
        if (!steps.take(':'))
            return std::nullopt;
        // The key is compared as written, with its quotes, hence the 2: the key list has 4
        // characters and its text 6. A key spelled with escapes does not match, and
        // CatalogueFile::read then encodes the decoded entry instead.
        if (key.size() == listKey.size() + 2 && key.substr(1, listKey.size()) == listKey) {
            // Assigned anew at each matching key, so a later one replaces the list found before,
            // or clears it when its value is not a list.
            found = steps.isAt('[') ? elementTexts(steps) : std::nullopt;
            if (!found && !steps.skipValue())
                return std::nullopt;
        } else if (!steps.skipValue()) {
            return std::nullopt;
        }
    } while (steps.take(','));
    if (!steps.take('}'))
        return std::nullopt;
    return found;
}

std::string shownEntryName(const Json& element)
{
    // Lives outside the if because object may point to it until the return.
    Json inner;
    const Json* object = &element;
    if (element.is_string()) {
        try {
            inner = decodeJson(element.get<std::string>());
        } catch (const JsonReadError&) {
            return {};
        }
        object = &inner;
    }
    if (!object->is_object())
        return {};
    const auto name = object->find("name");
    return name != object->end() && name->is_string() ? name->get<std::string>() : std::string();
}

std::string unreadEntryText(const UnreadEntry& entry)
{
    return unreadEntryCause(entry).english;
}

ReadCause unreadEntryCause(const UnreadEntry& entry)
{
    // Positions count from 0 and people from 1, so at 1 is shown as entry 2.
    const std::string place = std::to_string(entry.at + 1);
    const bool named = !entry.name.empty();
    return {"entry " + place + (named ? " \"" + entry.name + "\"" : "") + ": " + entry.why.english,
            "第 " + place + " 项" + (named ? "“" + entry.name + "”" : "") + "：" + entry.why.chinese};
}

// Tries the copies in the order of their numbers and passes over those that cannot be read. The
// entry texts must match character for character; their order and place in the copy do not matter.
// With no unread entries, the first copy whose list can be cut up is returned.
std::filesystem::path keptCopyHoldingEntries(const std::filesystem::path& file, std::string_view listKey,
                                             const std::vector<UnreadEntry>& unread)
{
    for (const auto& copy : keptCopiesOf(file)) {
        std::string text;
        try {
            text = readTextFile(copy);
        } catch (const FileError&) {
            continue;
        }
        const auto texts = listElementTexts(text, listKey);
        if (texts && std::all_of(unread.begin(), unread.end(), [&](const UnreadEntry& entry) {
                return std::find(texts->begin(), texts->end(), entry.text) != texts->end();
            }))
            return copy;
    }
    return {};
}

// Expects the unread entries in rising order of place, as CatalogueFile::read collects them, since
// they are merged in one pass.
std::string catalogueTextKeeping(const Json& document, std::string_view listKey, const std::vector<UnreadEntry>& unread)
{
    const Json& readable = document.at(std::string(listKey));
    std::vector<std::string> encoded;
    encoded.reserve(readable.size());
    for (const Json& element : readable)
        encoded.push_back(encodeJson(element));
    auto next = unread.begin();
    std::size_t written = 0;
    std::string list;
    std::vector<std::size_t> places; // of the unread ones in the list written
    for (std::size_t n = 0; n < readable.size() + unread.size(); ++n) {
        if (!list.empty())
            list += ',';
        // With readable A and C and an unread X at 1, the passes write A, X, C. When readable
        // entries have since been deleted and X was at 5, it follows the last readable one, so no
        // place is left empty.
        if (next != unread.end() && (next->at <= n || written == readable.size())) {
            places.push_back(n);
            list += next->text;
            ++next;
        } else {
            list += encoded[written++];
        }
    }
    // Joined by hand because the unread texts must go in raw; encoding them again could change
    // their spacing or number forms.
    const std::string text = "{\"nextId\":" + encodeJson(document.at("nextId")) + "," +
                             encodeJson(Json(std::string(listKey))) + ":[" + list + "]}";
    // Only a text that still holds each of them, as it was, may replace the file.
    bool holds = false;
    // The two ways of counting must both give the expected number: a raw text such as 1,2 would
    // count as two elements and be refused here.
    try {
        const auto texts = listElementTexts(text, listKey);
        const Json decoded = decodeJson(text);
        holds = texts && texts->size() == readable.size() + unread.size() &&
                decoded.at(std::string(listKey)).size() == texts->size();
        for (std::size_t i = 0; holds && i < unread.size(); ++i)
            holds = (*texts)[places[i]] == unread[i].text;
    } catch (const std::exception&) {
        holds = false;
    }
    // CatalogueFile::write catches this and returns before it touches the file.
    if (!holds)
        throw FileError("Cannot keep the entries that did not read as the file held them");
    return text;
}

} // namespace sonvarex
