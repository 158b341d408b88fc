/*
 * Fills the maker's entries from constants of the build configuration.
 */
#include "app/AppServices.h"

#include "app/BuildSettings.h"

namespace sonvarex::ui {

MakerInfo defaultMakerInfo()
{
    return {build::webHost, build::telephone, build::email};
}

} // namespace sonvarex::ui
