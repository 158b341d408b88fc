// Device descriptions from a fake sysfs tree: what the plugin reports and what the device layer reads of it.
#include <gtest/gtest.h>

#include "alsa/AlsaDevicePlugin.h"
#include "engine/device/DeviceInfo.h"
#include "platform/alsa/AlsaTestSupport.h"

namespace sonvarex {
namespace {

using testing::ConsoleCapture;
using testing::FakeSysfs;
using testing::UsbCardFiles;

// Model ABC padded to seven, kind 1, serial 123456, counts 12345 and 23456, calibrated 23/4/5.
const std::string identity = "ABC    1123456"
                             "12345"
                             "23456"
                             "230405";

// Stands in for opening the PCM: whatever the name, it succeeds with two rates, two formats and
// two channels, and gives no reason for leaving the PCM out.
PcmProbe twoChannels(const std::string&)
{
    return {PcmCapabilities{{48000, 44100}, {1, 2}, 2}, "", false};
}

// Each test fills the fake tree, builds a plugin over it with plugin() and reads the result
// through parsed(), which runs the reported texts through the device layer's own parser. The
// plugin's callbacks hold a pointer to the fixture, so a plugin must not outlive its test.
class SysfsDescriptionTest : public ::testing::Test {
protected:
    AlsaDevicePlugin plugin(std::function<PcmProbe(const std::string&)> probe = twoChannels)
    {
        AlsaPluginOptions options;
        options.sysfsRoot = sysfs.root();
        options.deviceFolder = sysfs.root() / "dev-snd";
        std::filesystem::create_directories(options.deviceFolder);
        testing::writeFile(options.deviceFolder / "controlC0", "");
        options.cardName = [this](int card) {
            // A card without an entry in names has no name from ALSA; the description then falls
            // back on the card's id file, "Device" or "PCH" in the fake tree.
            return names.count(card) ? std::optional(names.at(card)) : std::nullopt;
        };
        // The probe is captured by copy because the parameter is gone once plugin() returns, while
        // the plugin calls it later, at each listing.
        options.probe = [this, probe](const std::string& pcm) {
            probed.push_back(pcm);
            return probe(pcm);
        };
        options.watchUdev = false;
        // Returned as a temporary, the plugin is built directly in the caller's variable, so it
        // needs neither a copy nor a move.
        return AlsaDevicePlugin(std::move(options));
    }

    // The devices as the device layer reads the reported texts.
    static std::vector<DeviceInfo> parsed(AlsaDevicePlugin& plugin)
    {
        std::vector<DeviceInfo> devices;
        const ChannelValue texts = plugin.invokeMethod("getQuorvixDevice");
        for (const ChannelValue& text : texts.asList()) {
            DeviceInfo device;
            // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
            // returns a value; a text that fails to parse still adds an entry.
            EXPECT_TRUE(parseDeviceJson(device, text.asText())) << text.asText();
            devices.push_back(device);
        }
        return devices;
    }

    static UsbCardFiles sensorFiles(std::string port = "1-2", std::string serial = "A1B2C3\n")
    {
        UsbCardFiles files;
        files.port = std::move(port);
        files.device["manufacturer"] = "Vudorarov Ltd\n";
        files.device["product"] = "USB Accel\n";
        // An empty serial leaves the key out, so the tree has no serial file at all rather than an
        // empty one.
        if (!serial.empty())
            files.device["serial"] = serial;
        // Interface 1 gets a folder but no string, so the identity is the one string found and can
        // be taken as the device's.
        files.interfaces = {identity, ""};
        return files;
    }

    FakeSysfs sysfs;
    std::map<int, std::string> names;
    // PCM names in the order they were probed, over all plugins of the test.
    std::vector<std::string> probed;
};

TEST_F(SysfsDescriptionTest, AUsbSensorIsDescribedWithItsUsbFactsAndReadsAsItsIdentity)
{
    sysfs.addUsbCard(1, sensorFiles());
    auto alsa = plugin();
    const auto devices = parsed(alsa);
    ASSERT_EQ(devices.size(), 1u);
    const DeviceInfo& d = devices[0];
    EXPECT_EQ(probed, (std::vector<std::string>{"hw:1,0"}));
    // Made of vendor and product id, the USB serial without its newline, and the number of the
    // capture PCM, here 0.
    EXPECT_EQ(d.id, "usb-1d6b:0a01-A1B2C3-0");
    EXPECT_EQ(d.inputType, InputType::Usb);
    EXPECT_EQ(d.usbId, "1d6b:0a01");
    EXPECT_EQ(d.addr, "1-2");
    EXPECT_EQ(d.manu, "Vudorarov Ltd");
    EXPECT_EQ(d.descriptors, (std::vector<std::string>{identity}));
    EXPECT_EQ(d.freqs, (std::vector<int>{48000, 44100}));
    EXPECT_EQ(d.formats, (std::vector<int>{1, 2}));
    // The identity in the one descriptor makes it a sensor.
    EXPECT_EQ(d.deviceType, DeviceType::Sensor);
    EXPECT_EQ(d.prod, "ABC");
    // This serial comes from the identity string; the USB serial A1B2C3 shows only in the id and
    // in the debug text.
    EXPECT_EQ(d.sn, "123456");
    EXPECT_EQ(d.name, "ABC-123456");
    ASSERT_EQ(d.inputs.size(), 2u);
    EXPECT_EQ(d.inputs[0].count, 12345);
    EXPECT_EQ(d.inputs[1].count, 23456);
    EXPECT_EQ(d.inputs[0].unit, "m/s^2");
    EXPECT_EQ(d.calibrationDate.year, 23);
    EXPECT_EQ(d.calibrationDate.month, 4);
    EXPECT_EQ(d.calibrationDate.day, 5);

    // The debug page's text carries the same facts.
    const std::string text = alsa.invokeMethod("getAllAudioInputAndUsbDevices").asText();
    for (const std::string& part : std::vector<std::string>{
             "USB Accel (hw:1,0)", "id: usb-1d6b:0a01-A1B2C3-0", "manufacturer: Vudorarov Ltd", "serial number: A1B2C3",
             "USB id: 1d6b:0a01, USB path: 1-2", "descriptor: " + identity,
             "rates: 48000, 44100 Hz; formats: PCM16 PCM24; channels: 2"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(SysfsDescriptionTest, AnIdFollowsTheDeviceAndItsPortNeverTheCardNumber)
{
    struct Case {
        const char* what;
        int card;
        std::string port;
        std::string serial;
        int secondCard;
        std::string secondPort;
        bool sameId;
    };
    // The first case changes everything but the serial, the second only the card number, and the
    // third only the port. In the third the ids must differ although the card number stays 1.
    const Case cases[] = {
        {"with a serial, another card number and port", 1, "1-2", "A1B2C3\n", 3, "1-4", true},
        {"without a serial, another card number on the same port", 1, "1-2", "", 2, "1-2", true},
        {"without a serial, another port", 1, "1-2", "", 1, "1-4.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first;
        // The card left by the case before would be listed as a second device. Clearing also
        // removes dev-snd, which plugin() writes again.
        sysfs.clear();
        sysfs.addUsbCard(c.card, sensorFiles(c.port, c.serial));
        {
            auto alsa = plugin();
            const auto devices = parsed(alsa);
            ASSERT_EQ(devices.size(), 1u);
            first = devices[0].id;
        }
        // The old card has to go first: in the third case the new one has the same number, and its
        // link could not be created over the old link.
        sysfs.removeCard(c.card);
        sysfs.addUsbCard(c.secondCard, sensorFiles(c.secondPort, c.serial));
        // A new plugin, so an equal id is worked out afresh from the tree and not remembered from
        // the first listing.
        auto alsa = plugin();
        const auto devices = parsed(alsa);
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].id == first, c.sameId) << first << " / " << devices[0].id;
        EXPECT_EQ(devices[0].id.find("card"), std::string::npos);
    }
}

TEST_F(SysfsDescriptionTest, ABuiltInCardGivesOneMicrophonePerCapturePcm)
{
    sysfs.addBuiltInCard(0, "0000:00:1f.3", {0, 2});
    names[0] = "HDA Intel PCH";
    auto alsa = plugin();
    const auto devices = parsed(alsa);
    // The fake card also has a playback folder, pcmC0D9p, which must not be probed. The ids below
    // end in the PCM's own number, so the second ends in 2 and not in its list position 1.
    EXPECT_EQ(probed, (std::vector<std::string>{"hw:0,0", "hw:0,2"}));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, "card-0000:00:1f.3-0");
    EXPECT_EQ(devices[1].id, "card-0000:00:1f.3-2");
    for (const DeviceInfo& d : devices) {
        EXPECT_EQ(d.name, "HDA Intel PCH");
        EXPECT_EQ(d.prod, "HDA Intel PCH");
        EXPECT_EQ(d.inputType, InputType::Mic);
        EXPECT_EQ(d.deviceType, DeviceType::Mic);
        EXPECT_EQ(d.usbId, "");
        EXPECT_EQ(d.inputs.size(), 2u);
    }
}

TEST_F(SysfsDescriptionTest, BrokenSysfsFilesGiveAClearOutcomeAndNeverABadDescription)
{
    // A row damages an intact sensor's files and says what must remain. Unreadable text costs the
    // device that text and earns a note, but the device itself stays listed.
    struct Case {
        const char* what;
        std::function<void(UsbCardFiles&)> damage;
        std::size_t listed;
        InputType type;
        DeviceType deviceType;
        std::string prod; // as the device layer reads it
        std::string note; // part of a left-out note, or ""
    };
    const Case cases[] = {
        {"a product of invalid UTF-8",
         [](UsbCardFiles& f) {
             f.device["product"] = "Bad \xff\xfe\n";
             f.interfaces = {""};
         },
         1, InputType::Usb, DeviceType::Mic, "", "no valid UTF-8"},
        {"an identity of invalid UTF-8",
         [](UsbCardFiles& f) {
             // The byte c3 opens a two-byte character, but the digit 2 follows. The literal is
             // split there because a hex escape would otherwise swallow the digits after it.
             f.interfaces = {"ABC    11234561234\xc3"
                             "23456230405"};
         },
         1, InputType::Usb, DeviceType::Mic, "USB Accel", "no valid UTF-8"},
        {"quotes, tabs and a backslash",
         [](UsbCardFiles& f) {
             // Double quotes come back as single ones and the tab as a space, while the backslash
             // survives the trip through the JSON text.
             f.device["product"] = "My \"Mic\"\tA\\B\n";
             f.interfaces = {""};
         },
         1, InputType::Usb, DeviceType::Mic, "My 'Mic' A\\B", ""},
        // No USB device above the card: built in, named by its card id.
        {"no vendor id", [](UsbCardFiles& f) { f.device.erase("idVendor"); }, 1, InputType::Mic, DeviceType::Mic,
         "Device", ""},
        {"a vendor id that is no id", [](UsbCardFiles& f) { f.device["idVendor"] = "zz\n"; }, 1, InputType::Mic,
         DeviceType::Mic, "Device", "no USB vendor and product id"},
        {"no manufacturer, product or serial",
         [](UsbCardFiles& f) {
             f.device = {{"idVendor", "1d6b"}, {"idProduct", "0a01"}};
         },
         1, InputType::Usb, DeviceType::Sensor, "ABC", ""},
        {"no capture PCM", [](UsbCardFiles& f) { f.capture = {}; }, 0, InputType::Mic, DeviceType::Mic, "", ""},
        {"two different strings: no one identity",
         [](UsbCardFiles& f) {
             // Two differing strings leave no single identity, so the device reads as a microphone
             // named by its product file.
             f.interfaces = {identity, "Audio Streaming"};
         },
         1, InputType::Usb, DeviceType::Mic, "USB Accel", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sysfs.clear();
        UsbCardFiles files = sensorFiles();
        c.damage(files);
        sysfs.addUsbCard(1, files);
        auto alsa = plugin();
        const auto devices = parsed(alsa);
        ASSERT_EQ(devices.size(), c.listed);
        // With nothing listed, the row's type and product columns are placeholders and are not
        // compared.
        if (c.listed == 0)
            continue;
        EXPECT_EQ(devices[0].inputType, c.type);
        EXPECT_EQ(devices[0].deviceType, c.deviceType);
        EXPECT_EQ(devices[0].prod, c.prod);
        const auto notes = alsa.listDevices().leftOut;
        const bool noted = std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
            return !c.note.empty() && n.find(c.note) != std::string::npos;
        });
        EXPECT_EQ(noted, !c.note.empty());
    }
}

TEST_F(SysfsDescriptionTest, OddFoldersUnderTheSoundClassAreNoCards)
{
    sysfs.addUsbCard(1, sensorFiles());
    testing::writeFile(sysfs.root() / "class/sound/cardX/id", "X");
    testing::writeFile(sysfs.root() / "class/sound/card/id", "X");
    testing::writeFile(sysfs.root() / "class/sound/timer/id", "X");
    // The name is a valid card name, but the folder has no PCM to list, so the USB card stays the
    // only device.
    std::filesystem::create_directories(sysfs.root() / "class/sound/card7"); // no device link, no PCM
    auto alsa = plugin();
    EXPECT_EQ(parsed(alsa).size(), 1u);
}

TEST_F(SysfsDescriptionTest, APcmThatRefusesEveryFormatOrCannotBeOpenedIsLeftOutWithItsReason)
{
    sysfs.addBuiltInCard(0, "0000:00:1f.3", {0, 1});
    auto alsa = plugin([](const std::string& pcm) {
        PcmProbe probe;
        // One PCM of the card fails and the other works, so the failure must cost only itself; the
        // survivor keeps its number 1 in the id.
        if (pcm == "hw:0,0")
            probe.reason = "hw:0,0 refuses every known format (S8, S16_LE, S24_3LE, S32_LE)";
        else
            probe.capabilities = PcmCapabilities{{48000}, {1}, 1};
        return probe;
    });
    const auto devices = parsed(alsa);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, "card-0000:00:1f.3-1");
    const std::string text = alsa.invokeMethod("getAllAudioInputAndUsbDevices").asText();
    EXPECT_NE(text.find("refuses every known format"), std::string::npos) << text;
    EXPECT_NE(text.find("card-0000:00:1f.3-1"), std::string::npos) << text;
}

TEST_F(SysfsDescriptionTest, WithoutCardsOrReadableDevicesTheConsoleSaysWhyOnce)
{
    ConsoleCapture console;
    {
        auto alsa = plugin();
        EXPECT_TRUE(parsed(alsa).empty());
        // The second listing meets the same empty tree, yet the message must not be printed again.
        EXPECT_TRUE(parsed(alsa).empty());
        EXPECT_EQ(console.count("no sound card"), 1u) << console.text();
    }
    sysfs.addUsbCard(1, sensorFiles());
    // Built by hand because this plugin needs a device folder that does not exist and a probe that
    // is refused; together they must lead to the hint about the audio group.
    AlsaPluginOptions options;
    options.sysfsRoot = sysfs.root();
    options.deviceFolder = sysfs.root() / "no-dev-snd";
    options.probe = [](const std::string& pcm) {
        return PcmProbe{std::nullopt, "cannot open " + pcm + ": Permission denied", false};
    };
    options.watchUdev = false;
    AlsaDevicePlugin alsa(std::move(options));
    EXPECT_TRUE(parsed(alsa).empty());
    EXPECT_TRUE(parsed(alsa).empty());
    EXPECT_EQ(console.count("group \"audio\""), 1u) << console.text();
}

TEST(SysfsText, DescriptionSafeTextKeepsValidUtf8AndRefusesTheRest)
{
    // Two-byte and three-byte characters stay as they are; only the newlines at the end are cut.
    EXPECT_EQ(descriptionSafeText("Mikrofon \xc3\xa4\xe4\xb8\xad\n\n"), "Mikrofon \xc3\xa4\xe4\xb8\xad");
    // The quote turns single and each control character becomes a space, even the last one, which
    // is not trimmed. The literal is split because c is a hex digit and would join the escape
    // before it.
    EXPECT_EQ(descriptionSafeText("a\"b\x01"
                                  "c\x7f"),
              "a'b c ");
    EXPECT_EQ(descriptionSafeText("\xf0\x9f\x8e\xa4"), "\xf0\x9f\x8e\xa4");
    // In order: an overlong form, a surrogate, a cut-off three-byte character, a value above
    // U+10FFFF, a lone continuation byte, and a lead byte at the very end.
    for (const char* bad : {"\xc0\xaf", "\xed\xa0\x80", "\xe4\xb8", "\xf5\x80\x80\x80", "\x80", "a\xc3"})
        EXPECT_FALSE(descriptionSafeText(bad)) << bad;
}

} // namespace
} // namespace sonvarex
