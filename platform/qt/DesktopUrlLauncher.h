#pragma once
// Opens web, telephone and e-mail links with the desktop's default handler, and nothing else: a link built
// from settings must never open a local file or start a program.

#include <QUrl>
#include <string_view>

#include "engine/PlatformServices.h"

namespace sonvarex::ui {

// The link as the desktop would open it: only http(s) with a host, "tel:" and "mailto:" with a target, parsed
// strictly (no guessing of a scheme or a local path). An invalid QUrl when the link is refused.
QUrl openableUrl(std::string_view text);
bool isOpenableUrl(std::string_view text);

class DesktopUrlLauncher : public UrlLauncher {
public:
    // False, with a console line, for a refused link or when the desktop has no handler.
    bool openUrl(std::string_view url) override;
};

} // namespace sonvarex::ui
