#include "support/TestSupport.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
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

namespace {

constexpr const char* tickDescriptorVariable = "SONVAREX_TEST_TICK_FD";

} // namespace

void tickParent()
{
    static int sent = 0;
    const char* descriptor = std::getenv(tickDescriptorVariable);
    const char tick = 1;
    if (!descriptor || ::write(std::atoi(descriptor), &tick, 1) != 1)
        ::_exit(1);
    // Past any count a test asks for: wait for the signal rather than run on.
    if (++sent > 1000)
        ::pause();
}

ChildEnd signalChildAfterTicks(int ticks, int signal, std::chrono::milliseconds patience,
                               const std::function<int(const std::function<void()>& tick)>& work)
{
    ChildEnd end;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return end;
    const pid_t child = ::fork();
    if (child < 0)
        return end;
    if (child == 0) {
        ::close(pipeFds[0]);
        ::setenv(tickDescriptorVariable, std::to_string(pipeFds[1]).c_str(), 1);
        ::_exit(work(tickParent));
    }
    ::close(pipeFds[1]);
    char tick = 0;
    while (end.ticks < ticks && ::read(pipeFds[0], &tick, 1) == 1)
        ++end.ticks;
    ::kill(child, signal);
    const auto sent = std::chrono::steady_clock::now();
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - sent < patience)
        ::usleep(10000);
    end.waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    if (waited == 0) {
        end.outlived = true;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    end.exited = !end.outlived && WIFEXITED(status);
    end.exitStatus = end.exited ? WEXITSTATUS(status) : -1;
    ::close(pipeFds[0]);
    return end;
}

int killChildAfterTicks(int ticks, const std::function<void(const std::function<void()>& tick)>& work)
{
    return signalChildAfterTicks(ticks, SIGKILL, std::chrono::hours(1), [&](const std::function<void()>& tick) {
               work(tick);
               return 1;
           }).ticks;
}

} // namespace sonvarex::testing
