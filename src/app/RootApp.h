#pragma once
// The application window: its title per locale, the page navigator and the home page at its root.

#include <QMainWindow>

#include "app/AppServices.h"
#include "app/ScreenFactory.h"

namespace sonvarex::ui {

class HomePage;
class PageNavigator;

class RootApp : public QMainWindow {
    Q_OBJECT
public:
    RootApp(const AppLocalizations& localizations, AppServices& services, ScreenFactory screens,
            QWidget* parent = nullptr);
    ~RootApp() override;

    PageNavigator& navigator() const { return *navigator_; }
    HomePage& home() const { return *home_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PageNavigator* navigator_ = nullptr;
    HomePage* home_ = nullptr;
};

} // namespace sonvarex::ui
