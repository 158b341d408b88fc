#pragma once
// The page stack of the window: pushes a page over the current one, hands its result to the opener when it
// closes, draws the title bar (back control, title, actions) and shows short messages in a snack bar.
// It is also the UiContext the core reports to.

#include <QPointer>
#include <QWidget>
#include <any>
#include <functional>
#include <vector>

#include "ui/Page.h"
#include "model/UiContext.h"

class QLabel;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace sonvarex::ui {

class ElidedLabel;

class PageNavigator : public QWidget, public UiContext {
    Q_OBJECT
public:
    using ResultHandler = std::function<void(std::any result)>;

    explicit PageNavigator(const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~PageNavigator() override;

    // The bottom page; it is never closed by the back control.
    void setRoot(Page* page);
    // Shows the page over the current one and takes ownership; onClosed gets its result when it closes.
    void push(Page* page, ResultHandler onClosed = {});
    // Closes the page (and any page pushed above it, with no result) and discards it later. Nothing for a page
    // that is not on the stack or for the root.
    void close(Page* page, std::any result = {});
    // The back control of the top page: asks its guard, then closes it with no result. False when the top is
    // the root or the guard kept it.
    bool back();

    Page* top() const;
    int depth() const;

    // UiContext
    const AppLocalizations& localizations() const override { return localizations_; }
    void showSnackBar(std::string_view text, std::chrono::milliseconds duration) override;

    // The snack bar's text while one shows, else "" (tests and screenshots).
    QString snackBarText() const;

signals:
    // Another page came on top, or the top page's title or actions changed.
    void topChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Entry {
        QPointer<Page> page;
        ResultHandler onClosed;
    };
    void discard(Entry& entry);
    void showTop();
    void refreshTitleBar();
    void placeSnackBar();

    const AppLocalizations& localizations_;
    std::vector<Entry> stack;
    QWidget* titleBar = nullptr;
    QToolButton* leadingButton = nullptr;
    ElidedLabel* titleLabel = nullptr;
    QToolBar* actionsBar = nullptr;
    QStackedWidget* pages = nullptr;
    QLabel* snackBar = nullptr;
    QTimer* snackTimer = nullptr;
};

} // namespace sonvarex::ui
