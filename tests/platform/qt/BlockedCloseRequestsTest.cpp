#include "qt/BlockedCloseRequests.h"

#include <QCoreApplication>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

constexpr std::uint32_t mainWindow = 0x2a00007;
constexpr X11CloseAtoms atoms{301, 302};

xcb_client_message_event_t clientMessage(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                                         std::uint8_t format = 32)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = format;
    event.window = window;
    event.type = type;
    event.data.data32[0] = first;
    return event;
}

TEST(BlockedCloseRequests, TellsTheDeleteRequestToTheWatchedWindowFromEveryOtherEvent)
{
    struct Case {
        const char* what;
        xcb_client_message_event_t event;
        bool close;
    };
    auto sent = clientMessage(mainWindow, atoms.protocols, atoms.deleteWindow);
    sent.response_type |= 0x80; // as another client's SendEvent marks it
    const Case cases[] = {
        {"the request", clientMessage(mainWindow, atoms.protocols, atoms.deleteWindow), true},
        {"sent by another client", sent, true},
        {"another window", clientMessage(mainWindow + 1, atoms.protocols, atoms.deleteWindow), false},
        {"another protocol (take focus)", clientMessage(mainWindow, atoms.protocols, 303), false},
        {"another message type", clientMessage(mainWindow, 304, atoms.deleteWindow), false},
        {"8-bit data", clientMessage(mainWindow, atoms.protocols, atoms.deleteWindow, 8), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isX11CloseRequest(&c.event, mainWindow, atoms), c.close) << c.what;

    xcb_generic_event_t keyPress{};
    keyPress.response_type = XCB_KEY_PRESS;
    EXPECT_FALSE(isX11CloseRequest(&keyPress, mainWindow, atoms));
    // Atoms the server did not give match nothing, not every zero.
    const auto zeros = clientMessage(mainWindow, 0, 0);
    EXPECT_FALSE(isX11CloseRequest(&zeros, mainWindow, X11CloseAtoms{}));
}

TEST(BlockedCloseRequests, HandsTheRequestOnFromTheEventLoopOnlyWhileAModalWindowBlocks)
{
    int requests = 0;
    BlockedCloseRequests watch(mainWindow, atoms, [&] { ++requests; });
    auto request = clientMessage(mainWindow, atoms.protocols, atoms.deleteWindow);

    // Unblocked, Qt delivers the request itself.
    EXPECT_FALSE(watch.nativeEventFilter("xcb_generic_event_t", &request, nullptr));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 0);

    QWindow dialog;
    dialog.setModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(testing::waitUntil([] { return QGuiApplication::modalWindow() != nullptr; }));
    EXPECT_FALSE(watch.nativeEventFilter("windows_generic_MSG", &request, nullptr));
    EXPECT_FALSE(watch.nativeEventFilter("xcb_generic_event_t", &request, nullptr));
    EXPECT_EQ(requests, 0) << "not from inside the native event's dispatch";
    EXPECT_TRUE(testing::waitUntil([&] { return requests == 1; }));
    dialog.hide();
}

} // namespace
} // namespace sonvarex::ui
