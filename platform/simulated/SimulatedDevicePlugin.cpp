/*
 * Answers the device channel's requests from a list of simulated devices and streams the chosen
 * one's signals as interleaved blocks of integer samples. A start copies the device into a
 * Session, builds a generator and a scale per input and registers a periodic task; each tick works
 * out how many blocks are due and hands them one by one to the message handler. Devices come from
 * a text or a polled file (loaded) or by hand (added), and one id may stand only once across both
 * lists. Handlers run inside these calls and may call back in, so sessionSerial tells the sending
 * loops whether their session still exists.
 */
#include "simulated/SimulatedDevicePlugin.h"

#include <algorithm>
#include <exception>

#include "model/Console.h"
#include "model/NumberText.h"
#include "simulated/SimulatedDeviceSet.h"

namespace sonvarex {

// The state of one run of sampling. Device, format, rate, block length and clock are copies taken
// at the start, so a later setter or a changed device list does not alter a run under way.
struct SimulatedDevicePlugin::Session {
    SimulatedDevice device;
    SampleFormat format = SampleFormat::PCM16;
    int rate = 48000;
    std::chrono::milliseconds block{100};
    std::int64_t carry = 0; // rate x milliseconds not yet given out as frames, in thousandths of a frame
    Clock clock;
    std::chrono::milliseconds started{0}; // the clock at the start
    std::int64_t ticks = 0;
    std::int64_t paced = 0; // blocks sent by the ticks
    // generators and scales run in parallel, one entry per input in the device's order. values
    // holds one channel of one block and is kept to reuse its memory.
    std::vector<SignalGenerator> generators;
    std::vector<double> scales;
    std::vector<double> values;
    Scheduler::TaskId task = 0;
};

namespace {

const std::string devicePlugin = "devicePlugin";
const std::string deviceRemoved = "deviceRemoved";

// Puts the separator between items only: {44100, 48000} with ", " gives "44100, 48000", and an
// empty list gives an empty text.
std::string listText(const std::vector<int>& values, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? std::string(separator) : "") + std::to_string(values[i]);
    return text;
}

} // namespace

SimulatedDevicePlugin::SimulatedDevicePlugin(Scheduler& scheduler) : scheduler(scheduler) {}

SimulatedDevicePlugin::~SimulatedDevicePlugin()
{
    // Both tasks capture this, so they have to be cancelled before the members go. A watchTask of
    // 0 means that no file is watched.
    stopSession();
    if (watchTask != 0)
        scheduler.cancel(watchTask);
}

std::string SimulatedDevicePlugin::platformVersion()
{
    return "Simulated devices 1.0";
}

std::vector<std::string> SimulatedDevicePlugin::deviceDescriptions()
{
    std::vector<std::string> texts;
    for (const auto& device : devices())
        texts.push_back(deviceDescriptionText(device));
    return texts;
}

void SimulatedDevicePlugin::stopSample()
{
    stopSession();
}

bool SimulatedDevicePlugin::addDevice(SimulatedDevice device)
{
    // findDevice stops at the first match, so a second device with the same id could not be
    // reached.
    if (findDevice(device.id))
        return false;
    // The name is copied first because the device is moved from on the next line, and the event
    // goes out after the list holds it.
    const std::string name = device.name;
    added.push_back(std::move(device));
    sendPlugEvent(devicePlugin, name);
    return true;
}

bool SimulatedDevicePlugin::removeDevice(std::string_view id)
{
    for (auto* list : {&loaded, &added}) {
        const auto it = std::find_if(list->begin(), list->end(), [&](const auto& d) { return d.id == id; });
        if (it == list->end())
            continue;
        // The name is copied because erase destroys the entry. The blocks stop and the entry goes
        // before the event, so a handler that asks for the devices finds the new list.
        const std::string name = it->name;
        if (session && session->device.id == id)
            stopSession();
        list->erase(it);
        sendPlugEvent(deviceRemoved, name);
        return true;
    }
    return false;
}

std::vector<SimulatedDevice> SimulatedDevicePlugin::devices() const
{
    auto all = loaded;
    all.insert(all.end(), added.begin(), added.end());
    return all;
}

bool SimulatedDevicePlugin::loadDeviceText(std::string_view text, std::string_view source)
{
    std::vector<SimulatedDevice> next;
    bool read = true;
    try {
        // When this throws, next stays empty and replaceLoaded below unplugs all the loaded
        // devices; those added by hand stay.
        next = readDeviceSet(text);
    } catch (const DeviceFileError& e) {
        consoleLine("Simulated devices: " + std::string(source) + ": " + e.what() + "; no devices from it");
        read = false;
    }
    replaceLoaded(std::move(next));
    return read;
}

bool SimulatedDevicePlugin::watchDeviceFile(const std::filesystem::path& path, std::chrono::milliseconds poll)
{
    if (watchTask != 0)
        scheduler.cancel(watchTask);
    watchedFile = path;
    // The stamp is taken before the file is read: a write that falls in between differs from it,
    // and the next poll loads the file again.
    watchedStamp = stampOf(watchedFile);
    const bool read = loadWatchedFile();
    watchTask = scheduler.schedulePeriodic(poll, [this] { pollWatchedFile(); });
    return read;
}

SimulatedDevicePlugin::FileStamp SimulatedDevicePlugin::stampOf(const std::filesystem::path& path)
{
    FileStamp stamp;
    // With an error code these calls report failure without throwing. A missing file keeps the
    // default stamp, so two polls without a file compare equal and nothing is loaded.
    std::error_code ec;
    stamp.exists = std::filesystem::is_regular_file(path, ec);
    if (stamp.exists) {
        stamp.time = std::filesystem::last_write_time(path, ec);
        stamp.size = std::filesystem::file_size(path, ec);
    }
    return stamp;
}

void SimulatedDevicePlugin::pollWatchedFile()
{
    const FileStamp stamp = stampOf(watchedFile);
    if (stamp == watchedStamp)
        return;
    // Stored before the load and whatever its result, so a file that does not read is reported
    // once per change and not at every poll.
    watchedStamp = stamp;
    loadWatchedFile();
}

bool SimulatedDevicePlugin::loadWatchedFile()
{
    std::vector<SimulatedDevice> next;
    bool read = true;
    try {
        next = readDeviceFile(watchedFile);
    } catch (const DeviceFileError& e) {
        consoleLine(std::string("Simulated devices: ") + e.what() + "; no devices from it");
        read = false;
    }
    replaceLoaded(std::move(next));
    return read;
}

void SimulatedDevicePlugin::replaceLoaded(std::vector<SimulatedDevice> next)
{
    // A device added by hand keeps its id against one from the file. Ids within next are not
    // compared here, as readDeviceSet has already refused duplicates.
    std::erase_if(next, [&](const SimulatedDevice& d) {
        const bool clash = std::any_of(added.begin(), added.end(), [&](const auto& a) { return a.id == d.id; });
        if (clash)
            consoleLine("Simulated devices: \"" + d.id + "\" is already connected; left out");
        return clash;
    });
    // Compares whole devices and not just ids: a changed rate makes the old entry gone and the new
    // one plugged. The position does not count, so reordering the file sends no events.
    const auto unchanged = [](const std::vector<SimulatedDevice>& in, const SimulatedDevice& d) {
        return std::find(in.begin(), in.end(), d) != in.end();
    };
    // Names are collected as copies, because the old list is overwritten before the events go out.
    std::vector<std::string> gone;
    std::vector<std::string> plugged;
    for (const auto& d : loaded)
        if (!unchanged(next, d)) {
            gone.push_back(d.name);
            if (session && session->device.id == d.id)
                stopSession();
        }
    for (const auto& d : next)
        if (!unchanged(loaded, d))
            plugged.push_back(d.name);
    // The list is complete before anyone hears of the change.
    loaded = std::move(next);
    // Removals go first, so that a changed device is seen to leave before it comes back under the
    // same id.
    for (const auto& name : gone)
        sendPlugEvent(deviceRemoved, name);
    for (const auto& name : plugged)
        sendPlugEvent(devicePlugin, name);
}

void SimulatedDevicePlugin::sendPlugEvent(const std::string& method, const std::string& name)
{
    // Without a handler the event is dropped, not kept for later.
    const auto handler = methodHandler();
    if (!handler)
        return;
    // An exception ends here, so that replaceLoaded still sends its remaining events.
    try {
        handler(method, ChannelValue(name));
    } catch (const std::exception& e) {
        consoleLine("Simulated devices: the system failed \"" + method + "\": " + e.what());
    }
}

// The pointer leads into loaded or added and holds only until that list changes.
const SimulatedDevice* SimulatedDevicePlugin::findDevice(std::string_view id) const
{
    for (const auto* list : {&loaded, &added})
        for (const auto& d : *list)
            if (d.id == id)
                return &d;
    return nullptr;
}

bool SimulatedDevicePlugin::startSample(const SampleRequest& request)
{
    const SimulatedDevice* device = findDevice(request.id);
    // The channel count must equal the number of inputs; a subset is refused. These checks come
    // before stopSession, so a refused request leaves a running session as it was.
    if (!device || !device->offersFormat(enumIndex(request.spec.format)) || !device->offersRate(request.spec.rate) ||
        request.chs != static_cast<int>(device->inputs.size()))
        return false;

    stopSession();
    auto next = std::make_unique<Session>();
    // A copy, since the list entry may be replaced or erased while sampling runs.
    next->device = *device;
    next->format = request.spec.format;
    next->rate = request.spec.rate;
    next->block = blockLength;
    next->clock = clock;
    if (next->clock)
        next->started = next->clock();
    for (const auto& input : next->device.inputs) {
        next->generators.emplace_back(input.signal, next->rate);
        next->scales.push_back(sampleScale(next->device, input, next->format, next->rate));
    }
    // The session has to be in place before the task is registered, because the task's id is
    // stored in it.
    session = std::move(next);
    ++sessionSerial;
    session->task = scheduler.schedulePeriodic(session->block, [this] {
        if (session)
            sendDueBlocks();
    });
    return true;
}

void SimulatedDevicePlugin::stopSession()
{
    if (!session)
        return;
    // The task is cancelled while its id is still at hand. Raising the serial tells a sendBlock
    // further up the call stack that its session is gone.
    scheduler.cancel(session->task);
    session.reset();
    ++sessionSerial;
}

void SimulatedDevicePlugin::setBlockDuration(std::chrono::milliseconds duration)
{
    // The block length is a divisor in sendDueBlocks, so it must not be zero.
    blockLength = std::max(duration, std::chrono::milliseconds(1));
}

void SimulatedDevicePlugin::setClock(Clock next)
{
    clock = std::move(next);
}

SimulatedDevicePlugin::Clock SimulatedDevicePlugin::steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    };
}

void SimulatedDevicePlugin::sendDueBlocks()
{
    Session& s = *session;
    ++s.ticks;
    // With a clock and 100 ms blocks, 249 ms give (249 + 50) / 100 = 2 blocks due and 250 ms give
    // 3. Without a clock the number due equals the number of ticks.
    const std::chrono::milliseconds elapsed = s.clock ? s.clock() - s.started : s.ticks * s.block;
    // Rounded to the nearest block: a timer that fires a little early still sends its block.
    const std::int64_t due = (elapsed + s.block / 2) / s.block;
    // With 100 ms blocks this is 20. If 5 are sent and 30 are due, 25 wait: 5 are reported as
    // dropped, paced moves to 10 and the loop sends 20. A block longer than maxCatchUp still
    // allows one.
    const std::int64_t most = std::max<std::int64_t>(1, maxCatchUp / s.block);
    if (due - s.paced > most) {
        consoleLine("Simulated devices: " + std::to_string(due - s.paced - most) + " blocks that fell due while "
                    "the system did not run were dropped");
        // Only the count skips ahead. The generators are not advanced, so the signal goes on where
        // the last sent block ended.
        s.paced = due - most;
    }
    while (s.paced < due) {
        // Counted before sending, as the session may no longer exist when sendBlock returns.
        ++s.paced;
        if (!sendBlock())
            return; // sampling stopped or started again: s is gone
    }
}

// Leaves paced alone, so these blocks do not delay or replace the ticks' own. The block whose
// handler stops sampling is counted: a stop in the third of ten gives 3.
std::int64_t SimulatedDevicePlugin::produceBlocks(std::int64_t n)
{
    std::int64_t sent = 0;
    while (sent < n && session) {
        ++sent;
        if (!sendBlock())
            break;
    }
    return sent;
}

// Needs a session. The result is whether that same session still runs; after false, references
// into it must not be used.
bool SimulatedDevicePlugin::sendBlock()
{
    Session& s = *session;
    const std::uint64_t serial = sessionSerial;
    // At 44100 Hz and 25 ms the first block has 1102500 thousandths, so 1102 frames with 500
    // carried; the next has 1103000, so 1103 frames with nothing carried.
    const std::int64_t thousandths = static_cast<std::int64_t>(s.rate) * s.block.count() + s.carry;
    const std::int64_t frames = thousandths / 1000;
    s.carry = thousandths % 1000;
    // Rate and block can be too small for a whole frame. No message goes out then, but the carry
    // is already stored and adds up to a frame later.
    if (frames == 0)
        return true;

    const std::size_t chs = s.generators.size();
    const auto count = static_cast<std::size_t>(frames);
    std::vector<std::int32_t> data(count * chs);
    s.values.resize(count);
    // Each generator fills its channel in one go, and the samples are then interleaved by frame:
    // with 2 channels, frame 3 of channel 1 lands at 1 + 2 * 3 = 7.
    for (std::size_t j = 0; j < chs; ++j) {
        s.generators[j].generate(frames, s.values.data());
        const double scale = s.scales[j];
        for (std::size_t i = 0; i < count; ++i)
            data[j + chs * i] = sampleFor(s.values[i], scale, s.format);
    }
    ChannelValue::Map block;
    block.emplace("data", ChannelValue(std::move(data)));
    block.emplace("chs", ChannelValue(static_cast<std::int64_t>(chs)));
    block.emplace("countPerCh", ChannelValue(frames));

    // Without a handler the block is lost, yet the carry and the generators have moved on. A
    // handler that throws is reported and sampling continues.
    const auto handler = messageHandler();
    if (handler) {
        try {
            handler(ChannelValue(std::move(block)));
        } catch (const std::exception& e) {
            consoleLine(std::string("Simulated devices: the system failed a sample block: ") + e.what());
        }
    }
    // The handler may have stopped or restarted sampling.
    return session && sessionSerial == serial;
}

std::string SimulatedDevicePlugin::samplingDeviceId() const
{
    return session ? session->device.id : std::string();
}

std::string SimulatedDevicePlugin::deviceListText()
{
    const auto all = devices();
    std::string text = "Simulated audio inputs and USB devices: " + std::to_string(all.size()) + "\n";
    for (const auto& d : all) {
        text += d.name + "\n";
        text += "  id: " + d.id + "\n";
        text += "  manufacturer: " + d.manu + ", product: " + d.prod + ", serial number: " + d.sn + "\n";
        // A type index outside the enumeration is shown as Mic, and below a format index outside
        // its own as PCM16, so the listing does not fail on them.
        text += "  input type: " + std::string(enumName(enumFromIndex<InputType>(d.type).value_or(InputType::Mic)))
                + (d.addr.empty() ? "" : ", address: " + d.addr) + (d.usbId.empty() ? "" : ", USB id: " + d.usbId)
                + "\n";
        for (const auto& descriptor : d.descriptors)
            text += "  descriptor: " + descriptor + "\n";
        std::vector<std::string> formats;
        for (int f : d.formats)
            formats.emplace_back(enumName(enumFromIndex<SampleFormat>(f).value_or(SampleFormat::PCM16)));
        text += "  rates: " + listText(d.freqs, ", ") + " Hz; formats:";
        for (const auto& f : formats)
            text += " " + f;
        text += "\n";
        for (std::size_t j = 0; j < d.inputs.size(); ++j) {
            const auto& input = d.inputs[j];
            text += "  input " + std::to_string(j + 1) + ": " + std::to_string(input.count) + " counts per "
                    + numberText(input.value) + (input.unit.empty() ? "" : " " + input.unit) + "\n";
        }
    }
    return text;
}

} // namespace sonvarex
