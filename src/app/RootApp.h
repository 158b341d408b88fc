#pragma once
// The application window: its title per locale and page, its icon, its size and place kept from run to run,
// Ctrl+Q, the session of the run, the page navigator and the home page at its root.

#include <QMainWindow>
#include <memory>

#include "ui/AppServices.h"
#include "ui/AppSession.h"
#include "ui/ScreenFactory.h"

namespace sonvarex::ui {

class HomePage;
class PageNavigator;

class RootApp : public QMainWindow {
    Q_OBJECT
public:
    RootApp(const AppLocalizations& localizations, AppServices& services, ScreenFactoryPtr screens,
            QWidget* parent = nullptr);
    ~RootApp() override;

    PageNavigator& navigator() const { return *navigator_; }
    HomePage& home() const { return *home_; }
    AppSession& session() const { return *session_; }
    // Ctrl+Q and the desktop's close requests: close as the window's close button does, unless a close is already
    // asking its questions (a second close would take the window from under them).
    void requestClose();
    // The session ends (a termination signal): the close road answered "stop and exit" with no question. An
    // open dialog is dismissed, a close waiting on a page's question has that question dismissed, and every page
    // closes as it does when it is left, a recording stopped and stored.
    void stopAndExit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followTopPage();

    const AppLocalizations& localizations;
    // Made before the pages and gone after them, so no page or listener outlives it.
    std::unique_ptr<AppSession> session_;
    PageNavigator* navigator_ = nullptr;
    HomePage* home_ = nullptr;
    int closesUnderWay = 0;
    bool exitAsked = false;
    bool frameFitted = false;
};

} // namespace sonvarex::ui
