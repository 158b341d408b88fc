/*
 * Turns the text of a device file into simulated devices, all or nothing: the first problem raises
 * DeviceFileError and no partial list is returned. The file reader takes in the whole file, passes
 * its text to the text reader and puts the path before any message from there. A separate lookup
 * finds the default file beside the running executable.
 */
#include "simulated/SimulatedDeviceSet.h"

#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace sonvarex {

std::vector<SimulatedDevice> readDeviceSet(std::string_view text)
{
    Json top;
    try {
        top = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw DeviceFileError(std::string("not JSON: ") + e.what());
    }
    if (!top.is_object() || !top.contains("devices") || !top["devices"].is_array())
        throw DeviceFileError("the top level must be an object with a list \"devices\"");
    // Other keys are refused, so a misspelt one does not pass unnoticed. "description" is allowed,
    // but its value is not looked at.
    for (const auto& [key, value] : top.items())
        if (key != "devices" && key != "description")
            throw DeviceFileError("unknown key \"" + key + "\" at the top level");

    std::vector<SimulatedDevice> devices;
    std::set<std::string, std::less<>> ids;
    for (const auto& entry : top["devices"]) {
        auto device = readSimulatedDevice(entry);
        // insert gives false in second when the id is already in the set.
        if (!ids.insert(device.id).second)
            throw DeviceFileError("device \"" + device.id + "\": the id is used twice");
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<SimulatedDevice> readDeviceFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DeviceFileError("cannot open " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        throw DeviceFileError("cannot read " + path.string());
    try {
        return readDeviceSet(content.str());
    } catch (const DeviceFileError& e) {
        throw DeviceFileError(path.string() + ": " + e.what());
    }
}

std::optional<std::filesystem::path> shippedDeviceFile()
{
    // /proc/self/exe is Linux's link to the running program. Where it cannot be read, the result
    // is empty and nothing is thrown.
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    auto path = executable.parent_path() / defaultDeviceFileName;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    return path;
}

} // namespace sonvarex
