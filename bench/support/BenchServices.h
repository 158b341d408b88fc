#pragma once
// The platform services a page needs, answering as a quiet desktop would (links and folders "opened", the
// display left alone, every permission granted), a plain root page to push pages over, and the clocks and event
// loop the page benchmarks measure with.

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <ctime>

#include "engine/record/FolderOpener.h"
#include "ui/AppServices.h"
#include "ui/Page.h"

namespace sonvarex::bench {

class NoUrlLauncher : public UrlLauncher {
public:
    bool openUrl(std::string_view) override { return true; }
};
class NoWakeLock : public WakeLock {
public:
    void enable() override {}
    void disable() override {}
    bool enabled() const override { return false; }
};
class Granted : public PermissionService {
public:
    PermissionStatus status(Permission) override { return PermissionStatus::granted; }
    PermissionStatus request(Permission) override { return PermissionStatus::granted; }
};
class NoDialog : public ExplanationDialog {
public:
    bool show(UiContext&, std::string_view, std::string_view, std::string_view, std::string_view) override
    {
        return true;
    }
};
class NoVersion : public VersionService {
public:
    AppVersionInfo versionInfo() override { return {"0", "0"}; }
};
class NoHost : public HostInfoService {
public:
    ClientDescriptor describeHost() override { return {}; }
};
class NoFolderOpener : public FolderOpener {
public:
    bool showInFolder(const std::filesystem::path&) override { return true; }
};

struct BenchServices {
    explicit BenchServices(Scheduler& scheduler)
        : services{scheduler, urls, wakeLock, permissions, dialog, version, host, ui::MakerInfo{}, folderOpener}
    {
    }
    NoUrlLauncher urls;
    NoWakeLock wakeLock;
    Granted permissions;
    NoDialog dialog;
    NoVersion version;
    NoHost host;
    NoFolderOpener folderOpener;
    ui::AppServices services;
};

class Root : public ui::Page {
public:
    QString title() const override { return QStringLiteral("bench"); }
};

// CPU time of the calling thread, in seconds.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The event loop for a while, idle between events as the application's is.
inline void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace sonvarex::bench
