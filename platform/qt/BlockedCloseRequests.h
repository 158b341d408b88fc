#pragma once
// The window manager's close button on the main window while one of our modal dialogs is open. Qt drops that
// request for a window a modal dialog blocks before any widget sees it, so on X11 it is read here from the event
// stream and handed to the application, which answers the dialog and then closes as usual.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <memory>

class QWindow;

namespace sonvarex::ui {

struct X11CloseAtoms {
    std::uint32_t protocols = 0;    // WM_PROTOCOLS
    std::uint32_t deleteWindow = 0; // WM_DELETE_WINDOW
};

// Whether an xcb event is the window manager's request to close the window.
bool isX11CloseRequest(const void* xcbEvent, std::uint32_t window, const X11CloseAtoms& atoms);

class BlockedCloseRequests : public QAbstractNativeEventFilter {
public:
    // onRequest runs from the event loop, after the event that asked, and only while a modal window is open.
    BlockedCloseRequests(std::uint32_t window, X11CloseAtoms atoms, std::function<void()> onRequest);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t window;
    X11CloseAtoms atoms;
    std::function<void()> onRequest;
};

// Installs the watch on the application for the shown window; nothing off X11 (there the request stays Qt's).
std::unique_ptr<BlockedCloseRequests> watchBlockedCloseRequests(QWindow& window, std::function<void()> onRequest);

} // namespace sonvarex::ui
