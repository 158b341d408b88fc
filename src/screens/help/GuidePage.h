#pragma once
// The guide that ships with the application: its pages from the resources in the page's language, shown in a
// text browser with back, forward and contents controls; only the maker's online manual leaves it.

#include <QString>

#include "screens/help/GuideState.h"
#include "ui/AppServices.h"
#include "ui/Page.h"

class QPushButton;
class QTextBrowser;

namespace sonvarex::ui {

class GuidePage : public Page {
    Q_OBJECT
public:
    // The services must outlive the page.
    explicit GuidePage(const AppServices& services, QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    const GuideState& state() const { return state_; }
    QTextBrowser* browser() const { return browser_; }

    // The user's actions, also for tests.
    void followLink(const QString& href);
    void goBack();
    void goForward();
    void goHome();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const AppLocalizations& texts() const;
    // Shows the state's current page in the page's language.
    void render();

    AppServices services;
    GuideState state_;
    QTextBrowser* browser_ = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QPushButton* homeButton = nullptr;
    QString shownPath;
};

} // namespace sonvarex::ui
