#pragma once
// Helpers of the Qt-side tests: acting on the modal dialog a call is about to open, waiting for the event
// loop, and fakes of the platform services.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/AppServices.h"
#include "ui/Page.h"
#include "engine/ManualScheduler.h"
#include "support/FakeFolderOpener.h"

namespace sonvarex::testing {

// Runs the action on the next modal widget that opens (QApplication::activeModalWidget), from the event loop
// of the call that opens it. Chain several for dialogs that open one after the other. The action must close
// the dialog (or the test hangs until the dialog's own timeout of 5 s fails the test).
void onNextModal(std::function<void(QWidget* dialog)> action);
// Closes the next modal dialog without an answer (reject, as Escape does).
void dismissNextModal();
// The modal actions queued and not yet run.
int pendingModalActions();

// Processes events for the given time.
void processEventsFor(int milliseconds);
// Serves the event loop until the condition holds; false when it still does not after a generous wait. For
// waits on timers, which a loaded machine fires late.
bool waitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

// Finds a child (any depth) whose text or object name is exactly text: QAbstractButton, QLabel, QLineEdit.
QWidget* findByText(QWidget* root, const QString& text);
// Clicks the first child button whose text is exactly text; false when there is none.
bool clickButton(QWidget* root, const QString& text);

// A page with a title and nothing on it: a navigator's root, or a stand-in for a page a test does not look into.
class TitledPage : public ui::Page {
public:
    explicit TitledPage(QString title) : title_(std::move(title)) {}
    QString title() const override { return title_; }

private:
    QString title_;
};

class FakeUrlLauncher : public UrlLauncher {
public:
    bool openUrl(std::string_view url) override
    {
        opened.emplace_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class FakeWakeLock : public WakeLock {
public:
    void enable() override { on = true; }
    void disable() override { on = false; }
    bool enabled() const override { return on; }
    bool on = false;
};

class FakePermissionService : public PermissionService {
public:
    PermissionStatus status(Permission permission) override { return permission == Permission::storage ? storage : microphone; }
    PermissionStatus request(Permission permission) override
    {
        requested.push_back(permission);
        auto& status = permission == Permission::storage ? storage : microphone;
        if (status == PermissionStatus::denied && grantOnRequest)
            status = PermissionStatus::granted;
        return status;
    }
    PermissionStatus storage = PermissionStatus::granted;
    PermissionStatus microphone = PermissionStatus::granted;
    bool grantOnRequest = false;
    std::vector<Permission> requested;
};

class FakeExplanationDialog : public ExplanationDialog {
public:
    bool show(UiContext&, std::string_view title, std::string_view, std::string_view, std::string_view) override
    {
        shown.emplace_back(title);
        if (during)
            during();
        return answer;
    }
    bool answer = true;
    std::vector<std::string> shown;
    std::function<void()> during; // runs while the dialog is "open"
};

class FakeVersionService : public VersionService {
public:
    AppVersionInfo versionInfo() override { return info; }
    AppVersionInfo info{"1.2.3", "45"};
};

class FakeHostInfoService : public HostInfoService {
public:
    ClientDescriptor describeHost() override { return descriptor; }
    ClientDescriptor descriptor;
};

// Deletes what waits for deletion (deleteLater) now: a test's widgets go before the fixture they work on.
void flushDeferredDeletes();

// Every service faked, over a ManualScheduler.
struct FakeServices {
    FakeServices() = default;
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;
    // Widgets deleted later still cancel their timers on this scheduler: they go first.
    ~FakeServices() { flushDeferredDeletes(); }

    ManualScheduler scheduler;
    FakeUrlLauncher urlLauncher;
    FakeWakeLock wakeLock;
    FakePermissionService permissions;
    FakeExplanationDialog explanationDialog;
    FakeVersionService version;
    FakeHostInfoService hostInfo;
    FakeFolderOpener folderOpener;
    ui::AppServices services{scheduler, urlLauncher, wakeLock, permissions, explanationDialog, version, hostInfo,
                             ui::MakerInfo{"maker.example.org", "+1 555 0100", "mail@maker.example.org"},
                             folderOpener};
};

} // namespace sonvarex::testing
