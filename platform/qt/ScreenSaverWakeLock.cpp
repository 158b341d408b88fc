/*
 * Holds a screen saver inhibition through D-Bus calls. enable() sends Inhibit and keeps the
 * returned cookie, which disable() hands back with UnInhibit; the destructor goes through
 * disable() too. requested records what was asked and cookie what was granted, so after a failed
 * call the first is set and the second empty.
 */
#include "qt/ScreenSaverWakeLock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>
#include <utility>

#include "model/Console.h"

namespace sonvarex::ui {

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString objectPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interfaceName = QStringLiteral("org.freedesktop.ScreenSaver");
// The calls block the user interface; a service that hangs must not freeze it for long.
constexpr int callTimeoutMs = 2000;

} // namespace

ScreenSaverWakeLock::ScreenSaverWakeLock(QString reason) : reason(std::move(reason)) {}

ScreenSaverWakeLock::~ScreenSaverWakeLock()
{
    disable();
}

void ScreenSaverWakeLock::enable()
{
    // A repeated call sends nothing, so one cookie at most is held. After a failure, only
    // disable() followed by enable() tries again.
    if (requested)
        return;
    requested = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reportUnavailable(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Inhibit"));
    call << QStringLiteral("Sonvarex") << reason;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    // A reply without arguments carries no cookie and counts as a failure, like an error or a
    // timeout.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        reportUnavailable(reply.errorMessage().isEmpty() ? QStringLiteral("no answer") : reply.errorMessage());
        return;
    }
    cookie = reply.arguments().constFirst().toUInt();
}

void ScreenSaverWakeLock::disable()
{
    requested = false;
    // This tests whether a cookie is held, not its value, so a cookie of 0 is released too.
    if (!cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("UnInhibit"));
    call << *cookie;
    cookie.reset();
    // The answer is not awaited, so releasing does not hold up the user interface or the
    // destructor.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void ScreenSaverWakeLock::reportUnavailable(const QString& why)
{
    // The exchange sets the flag and yields its old value, so only the first failure prints.
    if (std::exchange(reported, true))
        return;
    consoleLine("Screen wake lock unavailable (" + why.toStdString() + "); the screen may blank during a measurement");
}

} // namespace sonvarex::ui
