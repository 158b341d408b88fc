/*
 * Checks the text built from a host descriptor, then the page that shows this text beside the
 * device platform's list of inputs. The fixture can register one fake platform on both the method
 * and the message channel, and it clears the channels and the device plugin around each test.
 * Tests prepare the fakes first, then load the page, by pushing it or by calling loadDebugInfo
 * directly, and compare the two texts, including what they show after a failure.
 */
#include "screens/about/DebugInfoPage.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ui/PageNavigator.h"
#include "engine/device/FakeDevicePlatform.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using testing::FakeDevicePlatform;

TEST(HostInfoText, TenLabelledLinesInOrderEndingWithALineBreak)
{
    ClientDescriptor host;
    host.name = "bench-pc";
    host.description = "lab machine";
    host.user = "alice";
    host.manufacturer = "Acme";
    host.model = "M1";
    host.product = "P2";
    host.hardware = "x86_64";
    host.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    host.operatingSystemVersion = "12";
    host.deviceId = "0123abcd";
    // The comparison is exact, down to "Manu:" being the one label without a space after the
    // colon. The order is fixed too: the user comes eighth and the description last.
    EXPECT_EQ(hostInfoText(host), "Name: bench-pc\n"
                                  "Manu:Acme\n"
                                  "Model: M1\n"
                                  "Product: P2\n"
                                  "Hardware: x86_64\n"
                                  "OS: Debian GNU/Linux 12 (bookworm)\n"
                                  "OSVersion: 12\n"
                                  "User/Phone: alice\n"
                                  "DeviceId: 0123abcd\n"
                                  "Description: lab machine\n");
    // Empty fields keep their label and line break, so an empty descriptor still gives ten lines.
    EXPECT_EQ(hostInfoText({}), "Name: \nManu:\nModel: \nProduct: \nHardware: \nOS: \nOSVersion: \nUser/Phone: \n"
                                "DeviceId: \nDescription: \n");
}

// Each case starts and ends without platform channels.
class DebugInfoPageTest : public ::testing::Test {
protected:
    DebugInfoPageTest() { forgetPlatform(); }
    ~DebugInfoPageTest() override { forgetPlatform(); }

    // The table test also calls this between its rows, so that the row without a platform is not
    // answered by one registered for an earlier row.
    static void forgetPlatform()
    {
        clearPlatformChannels();
        resetDevicePlugin();
    }
    // Registers whichever platform the member holds at the time of the call, so a replacement must
    // be assigned first.
    void registerPlatform()
    {
        registerMethodChannel(deviceMethodChannelName, platform);
        registerMessageChannel(sampleMessageChannelName, platform);
    }

    testing::FakeServices fakes;
    PageNavigator navigator{AppLocalizations::english()};
    std::shared_ptr<FakeDevicePlatform> platform = std::make_shared<FakeDevicePlatform>();
};

TEST_F(DebugInfoPageTest, ReadsBothTextsWhenItStarts)
{
    // The descriptor and the scripted answer must be in place before the push, because the page
    // reads both when it starts. The constructor reads nothing, as the two empty texts below show.
    fakes.hostInfo.descriptor.name = "bench-pc";
    fakes.hostInfo.descriptor.user = "alice";
    registerPlatform();
    platform->answer("getAllAudioInputAndUsbDevices", "USB: Quorvix V1\nInput: Line In");
    navigator.setRoot(new testing::TitledPage("Home"));
    auto* page = new DebugInfoPage(fakes.services);
    EXPECT_EQ(page->deviceText(), "");
    EXPECT_EQ(page->inputsText(), "");
    navigator.push(page);
    testing::processEventsFor(20);
    EXPECT_EQ(page->deviceText().toStdString(), hostInfoText(fakes.hostInfo.descriptor));
    EXPECT_EQ(page->inputsText(), "USB: Quorvix V1\nInput: Line In");
    EXPECT_NE(testing::findByText(page, "Device: "), nullptr);
    EXPECT_NE(testing::findByText(page, "Inputs: "), nullptr);
}

TEST_F(DebugInfoPageTest, InputsTextReportsANoneAnswerAndFailures)
{
    struct Case {
        const char* what;
        bool registered;
        std::function<void(FakeDevicePlatform&)> script;
        QString expected; // empty: any failure's text
    };
    // A null answer is not a failure and gets a fixed text, while a scripted failure shows its own
    // message. The last row registers no channel, so its text is only required to be non-empty and
    // different from the fixed one.
    const Case cases[] = {
        {"none", true, [](FakeDevicePlatform& p) { p.answer("getAllAudioInputAndUsbDevices", nullptr); },
         "Error Occured"},
        {"failure", true, [](FakeDevicePlatform& p) { p.fail("getAllAudioInputAndUsbDevices", "usb scan failed"); },
         "usb scan failed"},
        {"no platform", false, [](FakeDevicePlatform&) {}, QString()},
    };
    for (const Case& c : cases) {
        forgetPlatform();
        // A new platform per row drops the answer or failure scripted for the row before.
        platform = std::make_shared<FakeDevicePlatform>();
        c.script(*platform);
        if (c.registered)
            registerPlatform();
        // The page is never pushed here: loadDebugInfo fills the text before it returns, so no
        // events need to run.
        DebugInfoPage page(fakes.services);
        page.loadDebugInfo();
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(page.inputsText().isEmpty()) << c.what;
            EXPECT_NE(page.inputsText(), "Error Occured") << c.what << ": a failure shows its own text";
        } else {
            EXPECT_EQ(page.inputsText(), c.expected) << c.what;
        }
    }
}

TEST_F(DebugInfoPageTest, HostServiceFailureShowsItsText)
{
    struct FailingHost : HostInfoService {
        ClientDescriptor describeHost() override { throw std::runtime_error("host unknown"); }
    } host;
    const AppServices& s = fakes.services;
    // The failing host takes the seventh place of the services. No platform is registered either,
    // so the reads of host and inputs both fail in this one call, and neither failure may leave
    // loadDebugInfo.
    DebugInfoPage page(AppServices{s.scheduler, s.urlLauncher, s.wakeLock, s.permissions, s.explanationDialog,
                                   s.version, host, s.maker, s.folderOpener});
    EXPECT_NO_THROW(page.loadDebugInfo());
    EXPECT_EQ(page.deviceText(), "host unknown");
}

} // namespace
} // namespace sonvarex::ui
