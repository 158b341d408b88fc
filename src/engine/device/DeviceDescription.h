#pragma once
// What a device plugin tells of a device on "getQuorvixDevice", and the JSON text it sends for it.

#include <string>
#include <vector>

namespace sonvarex {

// The facts of a device; what it offers (rates, formats, inputs) each plugin knows its own way.
struct DeviceDescription {
    std::string id;
    std::string name;
    std::string manu;
    std::string prod;
    std::string sn;
    int type = 0; // InputType index
    std::vector<std::string> descriptors;
    std::string addr;
    std::string usbId;

    bool operator==(const DeviceDescription&) const = default;
};

// The description's JSON text with every key, in the order the protocol lists them: the facts, then the rates
// ("freqs"), the sample format indexes ("formats") and the number of inputs ("chs"). Backslashes go out single
// (the system's reader doubles them before decoding), so the texts must hold no quote or control character.
std::string deviceDescriptionText(const DeviceDescription& device, const std::vector<int>& freqs,
                                  const std::vector<int>& formats, int chs);

} // namespace sonvarex
