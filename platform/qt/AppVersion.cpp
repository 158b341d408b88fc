/*
 * Supplies the version and build number texts from compile-time macros.
 */
#include "qt/AppVersion.h"

namespace sonvarex::ui {

AppVersionInfo AppVersion::versionInfo()
{
    return {SONVAREX_VERSION_TEXT, SONVAREX_BUILD_NUMBER_TEXT};
}

} // namespace sonvarex::ui
