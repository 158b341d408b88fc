#pragma once
// The About page: the application's picture, name and version, the maker's contact entries and the two
// agreements; six taps on the version add the debug information entry for as long as the page is open.

#include <QString>
#include <exception>
#include <string>

#include "ui/AppServices.h"
#include "ui/Page.h"

class QLabel;
class QPushButton;

namespace sonvarex::ui {

// What the About page shows and its tap rule, without a window. Each page has its own, so every opening
// starts with no taps and debug mode off.
class AboutPageState {
public:
    // Stores the version read from the platform.
    void setVersionInfo(const AppVersionInfo& info);
    // "<version>+<build>"; "+" alone until the version has been read.
    std::string versionText() const { return version + "+" + buildNumber; }

    // A tap on the version text; true on the tap that turns debug mode on ("Enter debug mode" is shown).
    bool onVersionTap();

    int versionTapCount = 0;
    bool debugMode = false;
    std::string version;
    std::string buildNumber;
};

class AboutPage : public Page {
    Q_OBJECT
public:
    // The services must outlive the page.
    explicit AboutPage(const AppServices& services, QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    const AboutPageState& state() const { return state_; }

    // The user's actions, also for tests.
    void loadAboutInfo();
    void onVersionTap();
    void openUrl(const std::string& url);
    void openAgreement(const std::string& fileName);
    void showDebugInfo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The texts that depend on the page's language, known once the page is on a navigator.
    void applyTexts();
    void report(const char* what, const std::exception& error);

    AppServices services;
    AboutPageState state_;
    QLabel* appTitle = nullptr;
    QPushButton* versionButton = nullptr;
    QPushButton* debugRow = nullptr;
    QPushButton* privacyButton = nullptr;
    QPushButton* eulaButton = nullptr;
};

} // namespace sonvarex::ui
