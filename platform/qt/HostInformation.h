#pragma once
// The host computer as the desktop describes it: its name, the user, the operating system and the machine id;
// a desktop has no maker, model, product or hardware names to give.

#include "engine/PlatformServices.h"

namespace sonvarex::ui {

class HostInformation : public HostInfoService {
public:
    ClientDescriptor describeHost() override;
};

} // namespace sonvarex::ui
