#include "app/RootApp.h"

#include <QCloseEvent>

#include "ui/AppLocalizationsDelegate.h"
#include "screens/home/HomePage.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {

RootApp::RootApp(const AppLocalizations& localizations, AppServices& services, ScreenFactory screens, QWidget* parent)
    : QMainWindow(parent), session_(std::make_unique<AppSession>(services.scheduler))
{
    setWindowTitle(appTitle(localizations));
    navigator_ = new PageNavigator(localizations, this);
    setCentralWidget(navigator_);
    home_ = new HomePage(services, *session_, std::move(screens));
    navigator_->setRoot(home_);
    resize(1024, 720);
}

RootApp::~RootApp()
{
    // The pages go before the session they work on; the window's own clean-up of children comes too late.
    delete navigator_;
}

void RootApp::closeEvent(QCloseEvent* event)
{
    // Closing the window is leaving every open page: each one's guard has its say, top first.
    while (navigator_->depth() > 1) {
        if (!navigator_->back()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace sonvarex::ui
