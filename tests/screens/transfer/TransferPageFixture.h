#pragma once
// The transfer page's world for the tests: a simulated pair of inputs behind the device channels (by default the
// second reading twice the first; the impact fixture's a hammer and the structure it strikes), its session and
// navigator, and the scheduler driven by hand.

#include <QApplication>
#include <chrono>
#include <memory>
#include <string>

#include "engine/device/DevicePlugin.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "screens/transfer/TransferPage.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "storage/AnalysisSettingsStore.h"
#include "support/RecordingMessages.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {

// The same noise on both inputs, the second twice the first: H = 2 at 0 degrees with full coherence.
inline const char* const twiceSet = R"({"devices": [{
  "id": "sim-twice", "name": "Twice", "manu": "Vudorarov", "prod": "VA3100",
  "sn": "240517", "type": 2, "descriptors": ["VA3100 12405174096041230240315"],
  "freqs": [48000], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "noise", "rms": 1.0, "seed": 7}]},
             {"signal": [{"kind": "noise", "rms": 2.0, "seed": 7}]}]}]})";

// A hammer on the first input, every 2 s from 0.5 s, the seventh hit doubled; the second input the acceleration of
// a structure of two modes, 120 Hz at 2 % and 470 Hz at 1 %, with a little noise.
inline const char* const impactSet = R"({"devices": [{
  "id": "sim-impact", "name": "Impact", "manu": "Vudorarov", "prod": "VC2300",
  "sn": "241106", "type": 2, "descriptors": ["VC2300 324110604194300419430241106"],
  "freqs": [48000], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "hammer", "peak": 200.0, "spread": 0.15, "seed": 31, "duration": 0.0005,
                          "period": 2.0, "delay": 0.5, "doubleEvery": 7, "doubleAfter": 0.003,
                          "doublePeak": 0.5, "sensitivity": 2.0}]},
             {"signal": [{"kind": "response", "forceInput": 1, "sensitivity": 1.0,
                          "modes": [{"frequency": 120.0, "damping": 0.02, "mass": 1.0},
                                    {"frequency": 470.0, "damping": 0.01, "mass": 1.0}]},
                         {"kind": "noise", "rms": 0.05, "seed": 32}]}]}]})";

class TransferPageTest : public testing::DataFolderTest {
protected:
    explicit TransferPageTest(const char* set = twiceSet)
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        plugin->loadDeviceText(set, "test");
        fakes.scheduler.runDue();
        sensor = session.deviceMonitor.devicesToSensors().front();
        session.deviceMonitor.selectDevice(sensor);
        AnalysisSettings& shared = getAnalysisSettings();
        shared.transfer.lines = 4096;
        EXPECT_TRUE(saveAnalysisSettings(shared));
    }
    ~TransferPageTest() override
    {
        navigator.hide();
        while (navigator.depth() > 1)
            navigator.close(navigator.top());
        testing::processEventsFor(5);
        resetDevicePlugin();
        clearPlatformChannels();
    }

    std::unique_ptr<TransferPageState> liveState()
    {
        auto state = std::make_unique<TransferPageState>(
            TransferPageEnvironment{fakes.scheduler, fakes.wakeLock}, sensor, session.deviceMonitor);
        state->setContext(&context);
        return state;
    }
    // Signal time at the simulated device's pace.
    void run(std::chrono::milliseconds time)
    {
        using namespace std::chrono_literals;
        for (auto t = 0ms; t < time; t += 50ms) {
            fakes.scheduler.advance(50ms);
            QApplication::processEvents();
        }
    }

    std::string lastMessage() const { return context.shown.empty() ? std::string() : context.shown.back(); }

    testing::FakeServices fakes;
    std::shared_ptr<SimulatedDevicePlugin> plugin = std::make_shared<SimulatedDevicePlugin>(fakes.scheduler);
    AppSession session{fakes.scheduler};
    PageNavigator navigator{AppLocalizations::english()};
    testing::RecordingMessages context;
    SensorPtr sensor;
};

class ImpactPageTest : public TransferPageTest {
protected:
    ImpactPageTest() : TransferPageTest(impactSet)
    {
        AnalysisSettings& shared = getAnalysisSettings();
        shared.transfer.lines = 32768;
        EXPECT_TRUE(saveAnalysisSettings(shared));
    }
};

} // namespace sonvarex::ui
