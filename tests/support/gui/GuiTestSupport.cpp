#include "support/gui/GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>
#include <gtest/gtest.h>

namespace sonvarex::testing {

namespace {

std::deque<std::function<void(QWidget*)>>& queue()
{
    static std::deque<std::function<void(QWidget*)>> actions;
    return actions;
}

// Polls for the modal widget that the code under test opens; gives up after 5 s and closes it.
void armWatcher()
{
    auto* timer = new QTimer(qApp);
    auto started = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, started] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (started->hasExpired()) {
                timer->deleteLater();
                ADD_FAILURE() << "no modal dialog opened";
                queue().clear();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        auto action = std::move(queue().front());
        queue().pop_front();
        // The next queued action waits for this dialog to go first.
        QPointer<QWidget> current(modal);
        action(modal);
        if (!queue().empty()) {
            auto* next = new QTimer(qApp);
            QObject::connect(next, &QTimer::timeout, next, [next, current] {
                if (current && current->isVisible() && QApplication::activeModalWidget() == current)
                    return;
                next->stop();
                next->deleteLater();
                armWatcher();
            });
            next->start(5);
        }
    });
    timer->start(5);
}

} // namespace

void onNextModal(std::function<void(QWidget* dialog)> action)
{
    const bool idle = queue().empty();
    queue().push_back(std::move(action));
    if (idle)
        armWatcher();
}

void dismissNextModal()
{
    onNextModal([](QWidget* dialog) {
        if (auto* box = qobject_cast<QDialog*>(dialog))
            box->reject();
        else
            dialog->close();
    });
}

int pendingModalActions()
{
    return static_cast<int>(queue().size());
}

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void processEventsFor(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QWidget* findByText(QWidget* root, const QString& text)
{
    if (!root)
        return nullptr;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->objectName() == text)
            return child;
        if (auto* button = qobject_cast<QAbstractButton*>(child); button && button->text() == text)
            return child;
        if (auto* label = qobject_cast<QLabel*>(child); label && label->text() == text)
            return child;
        if (auto* edit = qobject_cast<QLineEdit*>(child); edit && edit->text() == text)
            return child;
    }
    return nullptr;
}

bool clickButton(QWidget* root, const QString& text)
{
    if (!root)
        return false;
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace sonvarex::testing
