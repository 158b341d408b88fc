/*
 * Watches the xcb event stream for the close request of one window and queues a callback for it
 * while a modal window is open. watchBlockedCloseRequests() resolves the two atoms and installs
 * the filter on the application. From then on nativeEventFilter() sees the native events and lets
 * isX11CloseRequest() judge them. It observes without consuming, so Qt still handles the events
 * itself.
 */
#include "qt/BlockedCloseRequests.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace sonvarex::ui {

namespace {

std::uint32_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // The 0 returned here makes isX11CloseRequest() match nothing.
    if (!reply)
        return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

bool isX11CloseRequest(const void* xcbEvent, std::uint32_t window, const X11CloseAtoms& atoms)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit of response_type marks an event sent by another client, as this request is, so
    // it is masked off: 0xa1 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE || atoms.protocols == 0 || atoms.deleteWindow == 0)
        return false;
    const auto* message = static_cast<const xcb_client_message_event_t*>(xcbEvent);
    return message->window == window && message->format == 32 && message->type == atoms.protocols &&
           message->data.data32[0] == atoms.deleteWindow;
}

BlockedCloseRequests::BlockedCloseRequests(std::uint32_t window, X11CloseAtoms atoms, std::function<void()> onRequest)
    : window(window), atoms(atoms), onRequest(std::move(onRequest))
{
}

bool BlockedCloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The type is checked first, because message points to an xcb event only under that name.
    if (eventType != "xcb_generic_event_t" || !message || !isX11CloseRequest(message, window, atoms))
        return false;
    // Unblocked, Qt delivers the request itself.
    if (QGuiApplication::modalWindow())
        QTimer::singleShot(0, qApp, onRequest);
    return false;
}

std::unique_ptr<BlockedCloseRequests> watchBlockedCloseRequests(QWindow& window, std::function<void()> onRequest)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    const X11CloseAtoms atoms{internAtom(x11->connection(), "WM_PROTOCOLS"),
                              internAtom(x11->connection(), "WM_DELETE_WINDOW")};
    auto watch =
        std::make_unique<BlockedCloseRequests>(static_cast<std::uint32_t>(window.winId()), atoms, std::move(onRequest));
    // The application does not take ownership: the caller must keep the returned object, whose
    // destruction removes the filter.
    qGuiApp->installNativeEventFilter(watch.get());
    return watch;
}

} // namespace sonvarex::ui
