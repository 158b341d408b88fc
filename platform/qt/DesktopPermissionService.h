#pragma once
// The runtime permissions on a desktop, where storage and the microphone need no grant.

#include "engine/device/Permissions.h"

namespace sonvarex::ui {

class DesktopPermissionService : public PermissionService {
public:
    PermissionStatus status(Permission) override { return PermissionStatus::granted; }
    PermissionStatus request(Permission) override { return PermissionStatus::granted; }
};

} // namespace sonvarex::ui
