#include "app/RootApp.h"

#include <QCloseEvent>

#include "app/AppLocalizationsDelegate.h"
#include "app/HomePage.h"
#include "app/PageNavigator.h"

namespace sonvarex::ui {

RootApp::RootApp(const AppLocalizations& localizations, AppServices& services, ScreenFactory screens, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(appTitle(localizations));
    navigator_ = new PageNavigator(localizations, this);
    setCentralWidget(navigator_);
    home_ = new HomePage(services, std::move(screens));
    navigator_->setRoot(home_);
    resize(1024, 720);
}

RootApp::~RootApp() = default;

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
