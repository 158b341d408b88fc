#include "engine/device/DeviceDescription.h"

#include "model/JsonText.h"

namespace sonvarex {

std::string deviceDescriptionText(const DeviceDescription& device, const std::vector<int>& freqs,
                                  const std::vector<int>& formats, int chs)
{
    Json descriptors = Json::array();
    for (const auto& d : device.descriptors)
        descriptors.push_back(d);
    const Json object = {
        {"id", device.id},
        {"name", device.name},
        {"manu", device.manu},
        {"prod", device.prod},
        {"sn", device.sn},
        {"type", device.type},
        {"descriptors", descriptors},
        {"addr", device.addr},
        {"usbId", device.usbId},
        {"freqs", freqs},
        {"formats", formats},
        {"chs", chs},
    };
    // With no quote or control character in the texts, the only escape in the dump is the doubled backslash,
    // which the reader doubles itself: it goes out single.
    const std::string escaped = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string text;
    text.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        text.push_back(escaped[i]);
        if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == '\\')
            ++i;
    }
    return text;
}

} // namespace sonvarex
