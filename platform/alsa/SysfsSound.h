#pragma once
// The sound cards the kernel lists under <sysfs>/class/sound, with the facts of the USB device behind each.
// The root folder is a parameter, so that a small tree of plain files stands in for the kernel's.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvarex {

struct UsbFacts {
    std::string idVendor; // four hex digits
    std::string idProduct;
    std::string manufacturer;
    std::string product;
    std::string serial;
    std::string busPath; // the USB device's folder name: bus, then ports ("1-2.3")
    // The interface strings, then the configuration string; each non-empty text once.
    std::vector<std::string> descriptors;
};

struct SoundCard {
    int index = -1;
    std::string cardId;           // the card's ALSA id ("PCH", "Device")
    std::string parentName;       // the folder name of the device the card sits on ("0000:00:1f.3", "1-2:1.0")
    std::vector<int> capturePcms; // device numbers of the card's capture PCMs, ascending
    std::optional<UsbFacts> usb;
};

// The cards in index order. A card folder that does not read is left out; every file that is missing where it
// matters or holds no valid UTF-8 is said in notes.
std::vector<SoundCard> readSoundCards(const std::filesystem::path& sysfsRoot, std::vector<std::string>& notes);

// A text read from the kernel as a device description may carry it: trailing line ends and blanks go, and
// quotes and control characters (which the description's reader cannot take) become ' and blanks.
// Invalid UTF-8 gives none.
std::optional<std::string> descriptionSafeText(std::string_view raw);

} // namespace sonvarex
