#include "app/RootApp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>

#include "app/WindowPlacement.h"
#include "screens/home/HomePage.h"
#include "ui/AppLocalizationsDelegate.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {

RootApp::RootApp(const AppLocalizations& localizations, AppServices& services, ScreenFactoryPtr screens, QWidget* parent)
    : QMainWindow(parent), localizations(localizations), session_(std::make_unique<AppSession>(services.scheduler))
{
    setWindowTitle(appTitle(localizations));
    setWindowIcon(QIcon(QStringLiteral(":/images/sonvarex.svg")));
    navigator_ = new PageNavigator(localizations, this);
    setCentralWidget(navigator_);
    connect(navigator_, &PageNavigator::topChanged, this, &RootApp::followTopPage);
    home_ = new HomePage(services, *session_, std::move(screens));
    navigator_->setRoot(home_);

    // Ctrl+Q leaves as the window's close button does, through every page's leave question.
    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &RootApp::requestClose);
    addAction(quit);
    // A modal dialog holds the window's shortcuts back; Ctrl+Q still has to reach the close path.
    qApp->installEventFilter(this);

    const auto settings = openWindowSettings();
    if (!restoreWindowPlacement(*this, *settings)) {
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        setGeometry(shown ? firstWindowGeometry(shown->availableGeometry()) : QRect(0, 0, 1024, 720));
    }
}

RootApp::~RootApp()
{
    // The pages go before the session they work on; the window's own clean-up of children comes too late.
    delete navigator_;
}

void RootApp::followTopPage()
{
    const Page* page = navigator_->depth() > 1 ? navigator_->top() : nullptr;
    setWindowTitle(page ? appTitle(localizations) + QStringLiteral(" - ") + page->title() : appTitle(localizations));
}

bool RootApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && QApplication::activeModalWidget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
            requestClose();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void RootApp::requestClose()
{
    if (closesUnderWay == 0)
        close();
}

void RootApp::stopAndExit()
{
    exitAsked = true;
    if (closesUnderWay == 0) {
        close();
        return;
    }
    // A close under way waits on a question: dismissed, it ends that close, which then runs again.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

void RootApp::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (frameFitted)
        return;
    frameFitted = true;
    // The place was restored before the window manager drew its frame, which may be other than the one reckoned.
    fitWindowOnceFramed(*this);
}

void RootApp::closeEvent(QCloseEvent* event)
{
    ++closesUnderWay;
    bool waitsOnDialog = false;
    // A close that a page's dismissed question ended runs again once the question is gone, when the session ends.
    const auto done = qScopeGuard([this, event, &waitsOnDialog] {
        if (--closesUnderWay == 0 && exitAsked && !waitsOnDialog && !event->isAccepted())
            QTimer::singleShot(0, this, &RootApp::requestClose);
    });
    // An open dialog is answered as dismissed first. The window closes once that dialog is gone: its opener has
    // then had the answer and left its own frames, so no page goes from under a dialog it still waits on.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        event->ignore();
        waitsOnDialog = true;
        dialog->reject();
        if (!dialog->isVisible())
            connect(
                dialog, &QObject::destroyed, this, [this] { requestClose(); }, Qt::QueuedConnection);
        return;
    }
    // Closing the window is leaving every open page: each one's guard has its say, top first.
    while (navigator_->depth() > 1) {
        if (exitAsked) {
            navigator_->close(navigator_->top());
        } else if (!navigator_->back()) {
            event->ignore();
            return;
        }
    }
    saveWindowPlacement(*this, *openWindowSettings());
    event->accept();
}

} // namespace sonvarex::ui

#include "moc_RootApp.cpp"
