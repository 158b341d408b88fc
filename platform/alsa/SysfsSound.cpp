/*
 * Builds the list of sound cards from a sysfs tree. readSoundCards() walks class/sound, collects
 * each card's capture PCM numbers and follows its device link, from which usbFactsOf() climbs to
 * the USB device, if there is one. Attributes pass through descriptionSafeText(), which refuses
 * invalid UTF-8 and replaces characters that would upset a description. Missing files and folders
 * yield empty results instead of exceptions, and notes collects what a user may want to know about
 * data left out.
 */
#include "alsa/SysfsSound.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

// Reads a lead byte, then the continuation bytes it calls for, six bits each. For C3 A9 the lead
// leaves 3, and (3 << 6) | 0x29 gives 0xE9.
bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are not accepted as lead bytes, as they could start only overlong forms.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte would sit at i + more; past the end means the sequence is cut
        // short.
        if (i + static_cast<std::size_t>(more) >= text.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// A sysfs attribute is small; anything past this is not one.
constexpr std::size_t maxAttributeSize = 4096;

std::optional<std::string> readRaw(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(maxAttributeSize, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits, which is normal here; only bad()
    // counts as a read error. Longer files are cut at maxAttributeSize.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return std::nullopt;
    return text;
}

// An attribute as description text; missing gives none silently, invalid UTF-8 gives none with a note.
std::optional<std::string> readAttribute(const fs::path& file, std::vector<std::string>& notes)
{
    const auto raw = readRaw(file);
    if (!raw)
        return std::nullopt;
    auto text = descriptionSafeText(*raw);
    if (!text)
        notes.push_back(file.string() + " holds no valid UTF-8; left out");
    return text;
}

// Takes the whole text or nothing: "12" gives 12, while "", "1a" and "-1" give none. Six
// characters at most keep the value well inside an int.
std::optional<int> parseIndex(std::string_view digits)
{
    int value = 0;
    if (digits.empty() || digits.size() > 6)
        return std::nullopt;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0)
        return std::nullopt;
    return value;
}

bool isHex4(const std::string& text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The capture PCMs of card N: folders pcmC<N>D<d>c in the card's folder.
std::vector<int> capturePcmsOf(const fs::path& cardFolder, int card)
{
    std::vector<int> devices;
    // The closing D keeps card 1 from matching the folders of card 10: pcmC10D0c does not begin
    // with pcmC1D.
    const std::string prefix = "pcmC" + std::to_string(card) + "D";
    std::error_code ec;
    for (fs::directory_iterator it(cardFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must stand between the prefix and the final c. For card 1,
        // pcmC1D0c leaves "0", and pcmC1D0p is passed over.
        if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name.back() != 'c')
            continue;
        if (const auto device =
                parseIndex(std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 1)))
            devices.push_back(*device);
    }
    // Directory order is not defined, so the numbers are sorted; unique() needs equal ones side by
    // side.
    std::sort(devices.begin(), devices.end());
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    return devices;
}

std::optional<UsbFacts> usbFactsOf(const fs::path& parent, const fs::path& root, std::vector<std::string>& notes)
{
    std::error_code ec;
    // The parent path comes in canonical, so the root must have its links resolved too, or the
    // comparison below would fail.
    const fs::path top = fs::weakly_canonical(root, ec);
    // The USB device is the first folder upwards that holds an idVendor.
    fs::path usb;
    // Ends at the file system's root, whose parent_path() is itself.
    for (fs::path at = parent; !at.empty() && at != at.parent_path(); at = at.parent_path()) {
        // Compares whole path components. The climb stops once the path no longer lies below the
        // root, or is the root itself.
        const auto [rootEnd, atEnd] = std::mismatch(top.begin(), top.end(), at.begin(), at.end());
        if (rootEnd != top.end() || atEnd == at.end())
            break; // left the tree
        if (fs::exists(at / "idVendor", ec)) {
            usb = at;
            break;
        }
    }
    if (usb.empty())
        return std::nullopt;
    UsbFacts facts;
    const auto vendor = readAttribute(usb / "idVendor", notes);
    const auto product = readAttribute(usb / "idProduct", notes);
    // Both ids are required in the four-digit form; without them the card is still listed, but
    // with no USB facts.
    if (!vendor || !product || !isHex4(*vendor) || !isHex4(*product)) {
        notes.push_back(usb.string() + ": no USB vendor and product id; taken as a built-in device");
        return std::nullopt;
    }
    facts.idVendor = *vendor;
    facts.idProduct = *product;
    facts.manufacturer = readAttribute(usb / "manufacturer", notes).value_or("");
    facts.product = readAttribute(usb / "product", notes).value_or("");
    facts.serial = readAttribute(usb / "serial", notes).value_or("");
    facts.busPath = usb.filename().string();

    // Keeps the order of first appearance and leaves out empty and repeated texts.
    const auto addDescriptor = [&](const std::optional<std::string>& text) {
        if (text && !text->empty() &&
            std::find(facts.descriptors.begin(), facts.descriptors.end(), *text) == facts.descriptors.end())
            facts.descriptors.push_back(*text);
    };
    std::vector<fs::path> interfaces;
    // Interface folders carry the device's name and a colon: for 1-2 they are 1-2:1.0, 1-2:1.1 and
    // so on. The colon keeps out a device behind a hub port, such as 1-2.1.
    const std::string prefix = facts.busPath + ":";
    for (fs::directory_iterator it(usb, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().compare(0, prefix.size(), prefix) == 0)
            interfaces.push_back(it->path());
    // Sorted as text so the descriptors come out in the same order each time; 1-2:1.10 comes
    // before 1-2:1.2.
    std::sort(interfaces.begin(), interfaces.end());
    for (const auto& interface : interfaces)
        addDescriptor(readAttribute(interface / "interface", notes));
    addDescriptor(readAttribute(usb / "configuration", notes));
    return facts;
}

} // namespace

// Returns none for invalid UTF-8, and otherwise the text without trailing blanks, line ends and
// null bytes. An empty input gives an empty text, not none.
std::optional<std::string> descriptionSafeText(std::string_view raw)
{
    if (!validUtf8(raw))
        return std::nullopt;
    std::string text(raw);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t' ||
                             text.back() == '\0'))
        text.pop_back();
    // A double quote would end a JSON string early, and raw control characters are not allowed in
    // one. Bytes of multi-byte characters are 0x80 or above, so they stay whole; the cast matters
    // where char is signed, as they would be negative and compare below 0x20.
    for (char& c : text) {
        if (c == '"')
            c = '\'';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return text;
}

std::vector<SoundCard> readSoundCards(const fs::path& sysfsRoot, std::vector<std::string>& notes)
{
    std::vector<SoundCard> cards;
    const fs::path classFolder = sysfsRoot / "class" / "sound";
    // With the error code, a class folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (fs::directory_iterator it(classFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, 4, "card") != 0)
            continue;
        // card0 gives 0; a name with anything but a number after "card" is skipped.
        const auto index = parseIndex(std::string_view(name).substr(4));
        if (!index)
            continue;
        SoundCard card;
        card.index = *index;
        const fs::path folder = it->path();
        // The folder name, such as card0, stands in when the id is missing or not valid UTF-8.
        card.cardId = readAttribute(folder / "id", notes).value_or(name);
        card.capturePcms = capturePcmsOf(folder, card.index);
        std::error_code linkError;
        // Resolves the link to the real device folder, which usbFactsOf() needs to climb by parent
        // folders. Without a resolvable link the card is kept, with no parent name or USB facts.
        const fs::path parent = fs::canonical(folder / "device", linkError);
        if (!linkError) {
            card.parentName = parent.filename().string();
            card.usb = usbFactsOf(parent, sysfsRoot, notes);
        }
        cards.push_back(std::move(card));
    }
    // By number, so card 2 comes before card 10.
    std::sort(cards.begin(), cards.end(), [](const SoundCard& a, const SoundCard& b) { return a.index < b.index; });
    return cards;
}

} // namespace sonvarex
