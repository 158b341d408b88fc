#pragma once
// What the ALSA plugin's tests share: a fake sysfs tree, a private ALSA configuration with file and null
// PCMs that need no sound card, a capture stream scripted by hand, and the console's lines.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "alsa/AlsaDevicePlugin.h"
#include "support/ConsoleCapture.h"

namespace sonvarex::testing {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        static std::atomic<int> next{0};
        path =
            fs::temp_directory_path() / ("sonvarex-alsa-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path;
};

inline void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

struct UsbCardFiles {
    std::string port = "1-2"; // the USB device's folder name
    // Files of the USB device (idVendor, idProduct, manufacturer, product, serial, configuration); a missing
    // key is a missing file.
    std::map<std::string, std::string> device{{"idVendor", "1d6b\n"}, {"idProduct", "0a01\n"}};
    // The interface string of interface 0, 1, ... ("" leaves the file out).
    std::vector<std::string> interfaces{""};
    std::vector<int> capture{0};
};

// The kernel's sound classes under a root folder: class/sound/cardN links to the card's folder below the
// device it sits on, as in /sys.
class FakeSysfs {
public:
    fs::path root() const { return folder.path; }
    // Back to an empty tree.
    void clear()
    {
        fs::remove_all(folder.path);
        fs::create_directories(folder.path);
    }

    void addUsbCard(int card, const UsbCardFiles& files)
    {
        const fs::path usb = folder.path / "devices/pci0000:00/0000:00:14.0/usb1" / files.port;
        for (const auto& [name, text] : files.device)
            writeFile(usb / name, text);
        for (std::size_t i = 0; i < files.interfaces.size(); ++i) {
            const fs::path interface = usb / (files.port + ":1." + std::to_string(i));
            fs::create_directories(interface);
            if (!files.interfaces[i].empty())
                writeFile(interface / "interface", files.interfaces[i] + "\n");
        }
        addCardBelow(card, usb / (files.port + ":1.0"), "Device", files.capture);
    }

    void addBuiltInCard(int card, const std::string& pci, std::vector<int> capture)
    {
        addCardBelow(card, folder.path / "devices/pci0000:00" / pci, "PCH", capture);
    }

    void removeCard(int card)
    {
        const fs::path link = folder.path / "class/sound" / ("card" + std::to_string(card));
        std::error_code ec;
        const fs::path target = fs::canonical(link, ec);
        fs::remove(link, ec);
        if (!ec)
            fs::remove_all(target, ec);
    }

private:
    void addCardBelow(int card, const fs::path& parent, const std::string& id, const std::vector<int>& capture)
    {
        const std::string name = "card" + std::to_string(card);
        const fs::path cardFolder = parent / "sound" / name;
        writeFile(cardFolder / "id", id + "\n");
        writeFile(cardFolder / "number", std::to_string(card) + "\n");
        for (const int device : capture)
            fs::create_directories(cardFolder / ("pcmC" + std::to_string(card) + "D" + std::to_string(device) + "c"));
        fs::create_directories(cardFolder / ("pcmC" + std::to_string(card) + "D9p")); // playback only
        fs::create_symlink(parent, cardFolder / "device");
        fs::create_directories(folder.path / "class/sound");
        fs::create_directory_symlink(cardFolder, folder.path / "class/sound" / name);
    }

    ScratchFolder folder;
};

// Little-endian samples of a format, interleaved as given.
inline std::string rawSamples(const std::vector<std::int32_t>& samples, std::size_t bytes)
{
    std::string raw;
    raw.reserve(samples.size() * bytes);
    for (const std::int32_t s : samples)
        for (std::size_t b = 0; b < bytes; ++b)
            raw.push_back(static_cast<char>((static_cast<std::uint32_t>(s) >> (8 * b)) & 0xFF));
    return raw;
}

// An ALSA configuration of file PCMs (each reading a raw file over a null PCM) and of the PCMs given as
// text; no sound card needed.
inline std::shared_ptr<AlsaConfig> configWith(const std::map<std::string, fs::path>& filePcms,
                                              const std::string& more = "")
{
    std::string text = "pcm.null { type null }\n" + more;
    for (const auto& [name, file] : filePcms)
        text += "pcm." + name + " { type file slave.pcm \"null\" file \"/dev/null\" infile \"" + file.string() +
                "\" format \"raw\" }\n";
    return AlsaConfig::fromText(text);
}

// Waits (at most a few seconds) until the condition holds; whether it did.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A capture stream that plays a script: each step gives frames (each frame's samples carry its running
// number, from 0), an error, or nothing ready; past the script it waits, as a quiet device does.
class ScriptedPcm : public CapturePcm {
public:
    struct Step {
        long frames = 0;       // > 0: that many frames
        int error = 0;         // < 0: this result
        std::int64_t lost = 0; // lostFrames() after an overrun
    };
    struct Shared {
        std::mutex mutex;
        std::deque<Step> steps;
        std::vector<int> recovered;
        int recoverResult = 0;
        std::atomic<int> waits{0};
    };

    ScriptedPcm(std::shared_ptr<Shared> shared, int channels) : shared(std::move(shared)), channels(channels) {}

    long read(std::byte* buffer, long frames) override
    {
        const std::lock_guard lock(shared->mutex);
        if (shared->steps.empty())
            return -EAGAIN;
        Step& step = shared->steps.front();
        if (step.error < 0) {
            lastLost = step.lost;
            const int error = step.error;
            shared->steps.pop_front();
            return error;
        }
        const long n = std::min(frames, step.frames);
        auto* out = reinterpret_cast<std::int32_t*>(buffer); // PCM32
        for (long f = 0; f < n; ++f, ++counter)
            for (int c = 0; c < channels; ++c)
                out[f * channels + c] = static_cast<std::int32_t>(counter * 10 + c);
        step.frames -= n;
        if (step.frames == 0)
            shared->steps.pop_front();
        return n;
    }
    int wait(int) override
    {
        ++shared->waits;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    std::int64_t lostFrames() override { return lastLost; }
    int recover(int error) override
    {
        const std::lock_guard lock(shared->mutex);
        shared->recovered.push_back(error);
        return shared->recoverResult;
    }

private:
    std::shared_ptr<Shared> shared;
    int channels;
    std::int64_t counter = 0;
    std::int64_t lastLost = 0;
};

} // namespace sonvarex::testing
