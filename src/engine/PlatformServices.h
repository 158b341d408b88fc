#pragma once
// What the shell takes from the platform besides devices and timers: the default handler for links, the
// application's version and a description of the host. The application implements them, tests fake them.

#include <string>
#include <string_view>

namespace sonvarex {

// Opens a web address, a "tel:" or a "mailto:" link with the platform's default handler.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the platform took the link; callers may ignore it.
    virtual bool openUrl(std::string_view url) = 0;
};

struct AppVersionInfo {
    std::string version;     // "1.2.3"
    std::string buildNumber; // "45"
};

class VersionService {
public:
    virtual ~VersionService() = default;
    virtual AppVersionInfo versionInfo() = 0;
};

// The host computer as the debug information page shows it.
struct ClientDescriptor {
    std::string name;
    std::string description;
    std::string user;
    std::string manufacturer;
    std::string model;
    std::string product;
    std::string hardware;
    std::string operatingSystem;
    std::string operatingSystemVersion;
    std::string deviceId;
};

class HostInfoService {
public:
    virtual ~HostInfoService() = default;
    virtual ClientDescriptor describeHost() = 0;
};

} // namespace sonvarex
