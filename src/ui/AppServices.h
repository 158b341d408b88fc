#pragma once
// The platform services every page may use, made once at start-up (or by a test) and lent to the pages.

#include <cstddef>
#include <string>

#include "engine/PlatformServices.h"
#include "engine/Scheduler.h"
#include "engine/WakeLock.h"
#include "engine/device/Permissions.h"
#include "engine/record/FolderOpener.h"

namespace sonvarex::ui {

// The maker's contact entries and web host (build settings).
struct MakerInfo {
    std::string webHost;   // without scheme: "sonvarex.example.org"
    std::string telephone;
    std::string email;
};

// The simulated sensors for a run started without them, added as --simulated adds them at start.
class SimulatedSensors {
public:
    virtual ~SimulatedSensors() = default;
    // False once they are there, from the start or from add.
    virtual bool addable() const = 0;
    // Adds them beside the real devices; how many devices their set holds. Raises when they cannot be added.
    virtual std::size_t add() = 0;
};

struct AppServices {
    Scheduler& scheduler;
    UrlLauncher& urlLauncher;
    WakeLock& wakeLock;
    PermissionService& permissions;
    ExplanationDialog& explanationDialog;
    VersionService& version;
    HostInfoService& hostInfo;
    MakerInfo maker;
    FolderOpener& folderOpener;
    // None where a run cannot add them (tests, the screenshots).
    SimulatedSensors* simulatedSensors = nullptr;
};

} // namespace sonvarex::ui
