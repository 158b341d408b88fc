#pragma once
// The platform services every page may use, made once at start-up (or by a test) and lent to the pages.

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
};

} // namespace sonvarex::ui
