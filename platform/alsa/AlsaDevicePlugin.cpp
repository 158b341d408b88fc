/*
 * Lists the capture PCMs of ALSA sound cards, runs one capture at a time and passes its sample
 * blocks and the plug events to the registered handlers. Listing and starting both go through
 * candidates(), which builds devices from sysfs and the extra PCMs; listDevices() then probes
 * each, and startSample() finds its device again by id. Captured events arrive through the
 * hand-off, whose descriptor the event loop watches, and deliverCaptured() passes on those whose
 * session number equals serial. The number moves at both start and stop, which makes queued events
 * of an ended session recognisable. lastCapabilities and cardNames remember what can no longer be
 * asked once a PCM is held open or a card is gone.
 */
#include "alsa/AlsaDevicePlugin.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <sys/utsname.h>
#include <unistd.h>

#include "model/Console.h"

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

const std::string devicePlugin = "devicePlugin";
const std::string deviceRemoved = "deviceRemoved";

// The separator goes before each value but the first: {8000, 16000} with ", " gives "8000, 16000",
// and an empty list gives an empty text.
std::string joined(const std::vector<int>& values, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? std::string(separator) : "") + std::to_string(values[i]);
    return text;
}

// "card1" gives 1.
std::optional<int> cardIndexOf(const std::string& sysname)
{
    // Five characters are the least that hold "card" and one digit, so "card" alone and names such
    // as "controlC0" give nothing.
    if (sysname.size() < 5 || sysname.compare(0, 4, "card") != 0)
        return std::nullopt;
    int index = 0;
    for (std::size_t i = 4; i < sysname.size(); ++i) {
        // Digits may stand at positions 4 to 9, six at most, so the index stays at or below 999999
        // and the multiplication below cannot overflow an int.
        if (sysname[i] < '0' || sysname[i] > '9' || i > 9)
            return std::nullopt;
        index = index * 10 + (sysname[i] - '0');
    }
    return index;
}

// The id of a card's capture device: by USB serial where it has one, else by its USB port, else (built in) by
// the device the card sits on; never by the card number, which changes with the order of plugging.
std::string deviceIdOf(const SoundCard& card, int device)
{
    // The PCM device number ends the id, so two capture devices of one card differ. A USB card
    // 1234:abcd with serial number SN1 gives "usb-1234:abcd-SN1-0" for device 0; without a serial
    // number, on port 1-2, it gives "usb-1234:abcd@1-2-0".
    const std::string suffix = "-" + std::to_string(device);
    if (card.usb) {
        const std::string usbId = card.usb->idVendor + ":" + card.usb->idProduct;
        if (!card.usb->serial.empty())
            return "usb-" + usbId + "-" + card.usb->serial + suffix;
        return "usb-" + usbId + "@" + card.usb->busPath + suffix;
    }
    return "card-" + (card.parentName.empty() ? card.cardId : card.parentName) + suffix;
}

} // namespace

// Empty functions in the options are filled in here, so the other methods call them without a
// test. The member options is declared before handoff and is therefore ready when its
// maxQueuedBlocks is read.
AlsaDevicePlugin::AlsaDevicePlugin(AlsaPluginOptions givenOptions)
    : options(std::move(givenOptions)), handoff(options.maxQueuedBlocks)
{
    if (!options.pcmName)
        options.pcmName = [](int card, int device) {
            return "hw:" + std::to_string(card) + "," + std::to_string(device);
        };
    if (!options.probe) {
        // The lambda holds its own share of the configuration, which keeps the tree alive as long
        // as the function. A null pointer is passed on and selects the system's configuration.
        const auto config = options.config;
        options.probe = [config](const std::string& pcm) { return probeCapturePcm(pcm, config.get()); };
    }
    if (!options.open) {
        const auto config = options.config;
        options.open = [config](const std::string& pcm, SampleFormat format, int rate, int channels,
                                std::string& reason) {
            return openCapturePcm(pcm, config.get(), format, rate, channels, reason);
        };
    }
    // With no name from ALSA, cardNameOf() falls back to the USB product or the card id.
    if (!options.cardName)
        options.cardName = [](int) { return std::optional<std::string>(); };
    // Failing to open the monitor is not fatal: udev stays null, watchedFds() leaves it out, and
    // listing still reads sysfs afresh.
    if (options.watchUdev) {
        std::string reason;
        udev = UdevSoundMonitor::open(reason);
        if (!udev)
            consoleLine("ALSA: " + reason + ": sensors plugged in or out are noticed only at the next listing");
    }
}

AlsaDevicePlugin::~AlsaDevicePlugin()
{
    // A capture still running at destruction takes the same path as a normal stop, so its loss
    // counts are still reported.
    stopSession();
}

std::string AlsaDevicePlugin::platformVersion()
{
    struct utsname host {};
    const std::string kernel = uname(&host) == 0 ? std::string(host.sysname) + " " + host.release : "Linux";
    return kernel + "; ALSA library " + alsaLibraryVersion();
}

// Listing opens PCMs to probe them and fills lastCapabilities on the way, which a later
// startSample() uses.
std::vector<std::string> AlsaDevicePlugin::deviceDescriptions()
{
    std::vector<std::string> texts;
    for (const auto& device : listDevices().devices)
        texts.push_back(deviceDescriptionText(device, device.caps.rates, device.caps.formats, device.caps.channels));
    return texts;
}

void AlsaDevicePlugin::stopSample()
{
    stopSession();
}

std::vector<int> AlsaDevicePlugin::watchedFds() const
{
    std::vector<int> fds{handoff.fd()};
    if (udev)
        fds.push_back(udev->fd());
    return fds;
}

void AlsaDevicePlugin::onReadable(int fd)
{
    if (fd == handoff.fd()) {
        deliverCaptured();
        return;
    }
    // One wake-up may stand for several queued events, so the monitor is read until it has none
    // left.
    if (udev && fd == udev->fd())
        while (const auto event = udev->receive())
            handleSoundEvent(*event);
}

void AlsaDevicePlugin::deliverCaptured()
{
    // The check below is repeated for each event because handling one can end the session: after
    // an ended event the rest of the batch no longer matches and is dropped.
    for (CaptureEvent& event : handoff.take()) {
        // Events of a start that has ended since are stale.
        if (!session || event.session != serial)
            continue;
        switch (event.kind) {
        case CaptureEvent::Kind::block: {
            // Without a message handler the block is discarded, while the capture goes on.
            const auto handler = messageHandler();
            if (!handler)
                break;
            ChannelValue::Map block;
            block.emplace("data", ChannelValue(std::move(event.data)));
            block.emplace("chs", ChannelValue(event.chs));
            block.emplace("countPerCh", ChannelValue(event.countPerCh));
            // An exception from the handler costs this block alone; the loop continues with the
            // next event.
            try {
                handler(ChannelValue(std::move(block)));
            } catch (const std::exception& e) {
                consoleLine(std::string("ALSA: the system failed a sample block: ") + e.what());
            }
            break;
        }
        case CaptureEvent::Kind::note:
            consoleLine(event.text);
            break;
        case CaptureEvent::Kind::ended: {
            consoleLine(event.text);
            const std::string name = sampled.name;
            // The session is closed before the plug event goes out, so a handler that lists
            // devices or starts another capture does not meet the dead one.
            stopSession();
            if (event.vanished)
                sendPlugEvent(deviceRemoved, name);
            break;
        }
        }
    }
}

void AlsaDevicePlugin::handleSoundEvent(const SoundEvent& event)
{
    const auto card = cardIndexOf(event.sysname);
    if (!card)
        return;
    if (event.action == "add") {
        // The notes of this reading are dropped; the cards are read just to give cardNameOf() the
        // USB product or card id as a fallback.
        std::vector<std::string> notes;
        const auto cards = readSoundCards(options.sysfsRoot, notes);
        const auto it = std::find_if(cards.begin(), cards.end(), [&](const SoundCard& c) { return c.index == *card; });
        sendPlugEvent(devicePlugin, cardNameOf(*card, it == cards.end() ? nullptr : &*it));
    } else if (event.action == "remove") {
        // The card can no longer be asked for its name, so the one remembered by cardNameOf() is
        // used, or the kernel name such as "card1" if it was not seen before. The entry is erased
        // because the next card plugged in may get the same number.
        const auto known = cardNames.find(*card);
        const std::string name = known == cardNames.end() ? event.sysname : known->second;
        cardNames.erase(*card);
        sendPlugEvent(deviceRemoved, name);
    }
}

// Takes the first name that is not empty: ALSA's, the USB product, the card id, then "card" with
// the number. The result is stored for the remove event, so listing cards also keeps cardNames up
// to date. facts may be null.
std::string AlsaDevicePlugin::cardNameOf(int card, const SoundCard* facts)
{
    std::string name;
    if (auto alsa = options.cardName(card))
        name = descriptionSafeText(*alsa).value_or("");
    if (name.empty() && facts && facts->usb)
        name = facts->usb->product;
    if (name.empty())
        name = facts && !facts->cardId.empty() ? facts->cardId : "card" + std::to_string(card);
    cardNames[card] = name;
    return name;
}

// Builds the devices without opening them, one for each capture PCM of each card and one for each
// extra PCM; caps stays unset until the caller probes or looks it up.
std::vector<AlsaDevice> AlsaDevicePlugin::candidates(std::vector<std::string>& notes)
{
    std::vector<AlsaDevice> found;
    const auto cards = readSoundCards(options.sysfsRoot, notes);
    const std::string reason = noDeviceReason(cards);
    // Repeated listings say the same reason once. It becomes empty as soon as a device node is
    // accessible, so losing access again is reported anew.
    if (reason != toldReason && !reason.empty())
        consoleLine(reason);
    toldReason = reason;
    for (const SoundCard& card : cards) {
        const std::string cardName = cardNameOf(card.index, &card);
        for (const int pcmDevice : card.capturePcms) {
            AlsaDevice device;
            device.id = deviceIdOf(card, pcmDevice);
            device.pcm = options.pcmName(card.index, pcmDevice);
            device.name = cardName;
            device.card = card.index;
            if (card.usb) {
                device.manu = card.usb->manufacturer;
                device.prod = card.usb->product;
                device.sn = card.usb->serial;
                device.type = enumIndex(InputType::Usb);
                device.descriptors = card.usb->descriptors;
                device.addr = card.usb->busPath;
                device.usbId = card.usb->idVendor + ":" + card.usb->idProduct;
            } else {
                device.prod = cardName;
                device.type = enumIndex(InputType::Mic);
                device.addr = card.parentName;
            }
            found.push_back(std::move(device));
        }
    }
    for (const ExtraPcm& extra : options.extraPcms) {
        AlsaDevice device;
        device.id = "pcm-" + extra.pcm;
        device.pcm = extra.pcm;
        device.name = extra.name;
        device.prod = extra.name;
        device.type = enumIndex(InputType::Mic);
        device.realTime = extra.realTime;
        found.push_back(std::move(device));
    }
    return found;
}

// An empty result means that at least one PCM or control node can be read and written by this
// user. Extra PCMs play no part in it.
std::string AlsaDevicePlugin::noDeviceReason(const std::vector<SoundCard>& cards) const
{
    if (cards.empty())
        return "ALSA: no sound card on this machine (nothing under " +
               (options.sysfsRoot / "class" / "sound").string() +
               "): no real device (--simulated adds the simulated sensors)";
    std::error_code ec;
    bool anyNode = false;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop then ends
    // with anyNode false, which selects the second message below.
    for (fs::directory_iterator it(options.deviceFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, 3, "pcm") != 0 && name.compare(0, 7, "control") != 0)
            continue;
        anyNode = true;
        if (access(it->path().c_str(), R_OK | W_OK) == 0)
            return "";
    }
    const std::string folder = options.deviceFolder.string();
    return (anyNode ? "ALSA: the sound devices in " + folder + " cannot be opened by this user"
                    : "ALSA: " + folder + " cannot be read by this user") +
           ": no real device. Add the user to the group \"audio\" (sudo usermod -aG audio $USER) and log in again";
}

AlsaListing AlsaDevicePlugin::listDevices()
{
    AlsaListing listing;
    auto found = candidates(listing.leftOut);
    for (AlsaDevice& device : found) {
        PcmProbe probe;
        // The PCM we capture from is ours alone while it runs.
        if (session && device.pcm == sampled.pcm)
            probe.capabilities = sampled.caps;
        else
            probe = options.probe(device.pcm);
        // A PCM held by another program cannot be examined now, but what it offered at an earlier
        // probe still describes it, so it stays listed.
        if (!probe.capabilities && probe.busy) {
            const auto last = lastCapabilities.find(device.pcm);
            if (last != lastCapabilities.end())
                probe.capabilities = last->second;
        }
        if (!probe.capabilities) {
            listing.leftOut.push_back(device.name + " (" + device.pcm + "): " + probe.reason + "; left out");
            continue;
        }
        device.caps = *probe.capabilities;
        const auto extra = std::find_if(options.extraPcms.begin(), options.extraPcms.end(),
                                        [&](const ExtraPcm& e) { return e.pcm == device.pcm; });
        // The configured count can lower the channels but not raise them: 2 on a PCM offering 32
        // gives 2, and 4 on a PCM offering 2 stays 2.
        if (extra != options.extraPcms.end() && extra->channels > 0)
            device.caps.channels = std::min(device.caps.channels, extra->channels);
        // Remembered for the time when the PCM is busy or in use by our own session.
        lastCapabilities[device.pcm] = device.caps;
        listing.devices.push_back(std::move(device));
    }
    return listing;
}

void AlsaDevicePlugin::refuseStart(const std::string& reason)
{
    consoleLine("ALSA: " + reason);
}

// The device is looked up afresh because its card number, and with it the PCM name, may have
// changed since it was listed; the id is what ties the two together. A false result leaves no new
// session, and the reason is on the console.
bool AlsaDevicePlugin::startSample(const SampleRequest& request)
{
    std::vector<std::string> notes;
    auto found = candidates(notes);
    const auto it = std::find_if(found.begin(), found.end(), [&](const AlsaDevice& d) { return d.id == request.id; });
    if (it == found.end()) {
        consoleLine("ALSA: startSample: no device \"" + request.id + "\" now (unplugged since it was listed?)");
        return false;
    }
    AlsaDevice device = *it;
    // While it runs the PCM cannot be probed: what it offers must be known before.
    auto last = lastCapabilities.find(device.pcm);
    if (last == lastCapabilities.end())
        if (const PcmProbe probe = options.probe(device.pcm); probe.capabilities)
            last = lastCapabilities.emplace(device.pcm, *probe.capabilities).first;
    // A failed probe does not refuse the start: caps stays empty and the open below decides.
    if (last != lastCapabilities.end())
        device.caps = last->second;

    // The running session must release its PCM first, since a hardware PCM usually admits one
    // opener and a restart on the same device would find it busy. An unknown id returns before
    // this and leaves the running capture alone; a failed open comes after it, so the earlier
    // capture has ended by then.
    stopSession();
    const SampleFormat format = request.spec.format;
    const int rate = request.spec.rate;
    const int channels = request.chs;
    std::string reason;
    auto pcm = options.open(device.pcm, format, rate, channels, reason);
    if (!pcm) {
        consoleLine("ALSA: startSample on " + device.name + " (" + device.pcm + "): " + reason);
        return false;
    }
    // The number is raised before the session is created, so its events carry the value that
    // deliverCaptured() compares. From here on the device must be read through sampled, as device
    // has been moved from.
    ++serial;
    sampled = std::move(device);
    CaptureSettings settings{sampled.pcm, format, rate, channels, serial, sampled.realTime};
    session = std::make_unique<CaptureSession>(std::move(pcm), std::move(settings), handoff);
    return true;
}

// Does nothing without a session, so callers need not check first. The counts are read before
// reset() destroys the session, and the queue is cleared under the old number before serial moves
// on.
void AlsaDevicePlugin::stopSession()
{
    if (!session)
        return;
    session->stop();
    if (session->framesLost() > 0 || session->framesDropped() > 0)
        consoleLine("ALSA capture " + sampled.pcm + " stopped: " + std::to_string(session->framesLost()) +
                    " frames lost in overruns, " + std::to_string(session->framesDropped()) +
                    " dropped while the application was not taking blocks");
    session.reset();
    handoff.discard(serial);
    ++serial;
}

void AlsaDevicePlugin::sendPlugEvent(const std::string& method, const std::string& text)
{
    // With no method handler registered the event is dropped, not kept for later.
    const auto handler = methodHandler();
    if (!handler)
        return;
    try {
        handler(method, ChannelValue(text));
    } catch (const std::exception& e) {
        consoleLine("ALSA: the system failed \"" + method + "\": " + e.what());
    }
}

std::string AlsaDevicePlugin::deviceListText()
{
    // Listing comes first because it also refreshes toldReason, which is printed at the end.
    const AlsaListing listing = listDevices();
    std::string text = "ALSA capture devices: " + std::to_string(listing.devices.size()) + "\n";
    for (const AlsaDevice& d : listing.devices) {
        text += d.name + " (" + d.pcm + ")\n";
        text += "  id: " + d.id + "\n";
        text += "  manufacturer: " + d.manu + ", product: " + d.prod + ", serial number: " + d.sn + "\n";
        if (!d.usbId.empty())
            text += "  USB id: " + d.usbId + ", USB path: " + d.addr + "\n";
        else
            text += "  built in" + (d.addr.empty() ? std::string() : ", on " + d.addr) + "\n";
        for (const auto& descriptor : d.descriptors)
            text += "  descriptor: " + descriptor + "\n";
        text += "  rates: " + joined(d.caps.rates, ", ") + " Hz; formats:";
        for (const int f : d.caps.formats)
            text += " " + std::string(enumName(enumFromIndex<SampleFormat>(f).value_or(SampleFormat::PCM16)));
        text += "; channels: " + std::to_string(d.caps.channels) + "\n";
    }
    for (const auto& note : listing.leftOut)
        text += "not listed: " + note + "\n";
    if (!toldReason.empty())
        text += toldReason + "\n";
    return text;
}

} // namespace sonvarex
