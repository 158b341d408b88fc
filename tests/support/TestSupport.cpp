#include "support/TestSupport.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "storage/AnalysisSettingsStore.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::testing {

namespace fs = std::filesystem;

namespace {

std::vector<void (*)()>& resetHooks()
{
    static std::vector<void (*)()> hooks;
    return hooks;
}

void resetSharedState()
{
    resetSharedPreferences();
    resetSharedAnalysisSettings();
    for (auto hook : resetHooks())
        hook();
}

} // namespace

void registerSharedStateReset(void (*reset)())
{
    resetHooks().push_back(reset);
}

TempDataFolder::TempDataFolder()
{
    static std::atomic<int> counter{0};
    documentsPath = fs::temp_directory_path()
                    / ("sonvarex-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(documentsPath);
    fs::create_directories(documentsPath);
    const fs::path documents = documentsPath;
    setDocumentsLookup([documents]() -> std::optional<fs::path> { return documents; });
    resetSharedState();
}

TempDataFolder::~TempDataFolder()
{
    resetSharedState();
    setDocumentsLookup({});
    std::error_code ec;
    fs::remove_all(documentsPath, ec);
}

void TempDataFolder::write(std::string_view name, std::string_view text) const
{
    fs::create_directories(data());
    std::ofstream out(file(name), std::ios::binary);
    out << text;
}

std::string TempDataFolder::read(std::string_view name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TempDataFolder::exists(std::string_view name) const
{
    return fs::exists(file(name));
}

int killChildAfterTicks(int ticks, const std::function<void(const std::function<void()>& tick)>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child < 0)
        return 0;
    if (child == 0) {
        ::close(pipeFds[0]);
        int sent = 0;
        work([&] {
            const char tick = 1;
            if (::write(pipeFds[1], &tick, 1) != 1)
                ::_exit(1);
            // Past any count a test asks for: wait for the kill rather than run on.
            if (++sent > 1000)
                ::pause();
        });
        ::_exit(1);
    }
    ::close(pipeFds[1]);
    int seen = 0;
    char tick = 0;
    while (seen < ticks && ::read(pipeFds[0], &tick, 1) == 1)
        ++seen;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    return seen;
}

} // namespace sonvarex::testing
