#pragma once
// The application's version and build number, fixed when it is built.

#include "engine/PlatformServices.h"

namespace sonvarex::ui {

class AppVersion : public VersionService {
public:
    AppVersionInfo versionInfo() override;
};

} // namespace sonvarex::ui
