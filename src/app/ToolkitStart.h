#pragma once
// While the toolkit opens its window system: a platform that cannot start, which Qt ends with an abort and a
// text about reinstalling the application, ends the process with one line that names the cause and status 1.

#include <string>

namespace sonvarex::ui {

class ToolkitStartGuard {
public:
    // failureLine: what stderr reads if the platform cannot start. Meanwhile the toolkit's messages are held.
    explicit ToolkitStartGuard(std::string failureLine);
    // The platform is open: the held messages go on as they would have, and later ones as before.
    ~ToolkitStartGuard();
    ToolkitStartGuard(const ToolkitStartGuard&) = delete;
    ToolkitStartGuard& operator=(const ToolkitStartGuard&) = delete;
};

} // namespace sonvarex::ui
