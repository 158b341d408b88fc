#pragma once
// A full page of the application: a view widget shown by the PageNavigator over the page that opened it,
// with a title bar the navigator draws, an optional back guard, and a result handed back when it closes.

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <exception>
#include <string_view>

#include "model/UiContext.h"

namespace sonvarex::ui {

class PageNavigator;

class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);
    ~Page() override;

    virtual QString title() const = 0;
    // Buttons at the end of the title bar; the page owns them.
    virtual QList<QAction*> titleActions() { return {}; }
    // Replaces the back control at the start of the title bar (the home page's drawer button); none keeps it.
    virtual QAction* leadingAction() { return nullptr; }
    // The back control asks this first; false keeps the page open (it may have asked the user).
    virtual bool mayLeave() { return true; }
    // Once, when the navigator has shown the page for the first time.
    virtual void started() {}
    // Once, when the page is closed for good: cancel timers, remove listeners.
    virtual void closing() {}

    // Closes this page with a result (an empty any for none). Nothing when the page is not on a navigator.
    void finish(std::any result = {});

    PageNavigator* navigator() const { return navigator_; }
    // The navigator's context (text table and snack bar). Only valid once pushed.
    UiContext& context() const;
    const AppLocalizations& localizations() const;

    // The UI boundary: runs the action and shows the text of what it raises on the page, so that no failure
    // crosses the event loop. Whether it ran through.
    // The page may go while the action runs (a dialog's event loop): its failure then goes to the console.
    template <class Action>
    bool guard(Action&& action)
    {
        QPointer<Page> self(this);
        try {
            std::forward<Action>(action)();
            return true;
        } catch (const std::exception& e) {
            showFailure(self.data(), e.what());
        }
        return false;
    }
    // The text in the page's snack bar, or on the console without a page or while it is not shown.
    static void showFailure(Page* page, std::string_view text);

protected:
    // Fills the page, which has no layout yet, with a frameless scroll area and returns the body inside it.
    QWidget* makeScrollingBody();

signals:
    // The title or the title actions changed.
    void titleChanged();

private:
    friend class PageNavigator;
    PageNavigator* navigator_ = nullptr;
    bool started_ = false;
    bool closed_ = false;
};

} // namespace sonvarex::ui
