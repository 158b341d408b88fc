#pragma once
// A live analysis page's world for the tests: the simulated accelerometer (159.2 Hz on input 1, 80 Hz on input 2)
// behind the device channels, its session and navigator, the scheduler driven by hand, and stand-ins for the
// Options and Triggers pages.

#include <QApplication>
#include <chrono>
#include <functional>
#include <memory>

#include "engine/device/DevicePlugin.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "screens/measurement/AnalysisPages.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {

inline const char* const simulatedAccelerometerSet = R"({"devices": [{
  "id": "sim-accelerometer-240517", "name": "Vudorarov VA3100", "manu": "Vudorarov", "prod": "VA3100",
  "sn": "240517", "type": 2, "descriptors": ["VA3100 12405174096041230240315"],
  "freqs": [48000, 44100, 32000, 22050, 16000, 11025, 8000], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 159.2, "amplitude": 9.81, "phase": 0.0}]},
             {"signal": [{"kind": "sine", "frequency": 80.0, "amplitude": 4.905, "phase": 0.0}]}]}]})";

class LivePageFixture : public testing::DataFolderTest {
protected:
    // Over the first device of the set given.
    explicit LivePageFixture(const char* devices = simulatedAccelerometerSet)
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        plugin->loadDeviceText(devices, "test");
        fakes.scheduler.runDue();
        sensor = session.deviceMonitor.devicesToSensors().front();
        session.deviceMonitor.selectDevice(sensor);
        links.optionsPage = [this](PreferencesStore& preferences, AnalysisSettings& settings) -> Page* {
            ++optionsOpened;
            samplingWhenAway = plugin->sampling();
            if (duringOptions)
                duringOptions(preferences, settings);
            return new testing::TitledPage(QStringLiteral("stand-in"));
        };
        links.triggersPage = [this](TriggerList& triggers) -> Page* {
            samplingWhenAway = plugin->sampling();
            if (duringTriggers)
                duringTriggers(triggers);
            return new testing::TitledPage(QStringLiteral("stand-in"));
        };
        navigator.setRoot(new testing::TitledPage(QStringLiteral("root")));
        navigator.resize(720, 1280);
        navigator.show();
    }
    ~LivePageFixture() override
    {
        navigator.hide();
        while (navigator.depth() > 1)
            navigator.close(navigator.top());
        testing::processEventsFor(5);
        resetDevicePlugin();
        clearPlatformChannels();
    }

    template <class P>
    P* open()
    {
        auto* page = new P(fakes.services, links, session.recordStore, session.deviceMonitor, sensor);
        navigator.push(page);
        testing::processEventsFor(10);
        return page;
    }
    // Signal time at the simulated device's pace, with the page's timers in between.
    void run(std::chrono::milliseconds time)
    {
        using namespace std::chrono_literals;
        for (auto t = 0ms; t < time; t += 50ms) {
            fakes.scheduler.advance(50ms);
            QApplication::processEvents();
        }
    }

    testing::FakeServices fakes;
    std::shared_ptr<SimulatedDevicePlugin> plugin = std::make_shared<SimulatedDevicePlugin>(fakes.scheduler);
    AppSession session{fakes.scheduler};
    PageNavigator navigator{AppLocalizations::english()};
    AnalysisPageLinks links;
    SensorPtr sensor;
    int optionsOpened = 0;
    bool samplingWhenAway = true;
    // Run while the Options or the triggers stand-in opens, on what the page was given to edit.
    std::function<void(PreferencesStore&, AnalysisSettings&)> duringOptions;
    std::function<void(TriggerList&)> duringTriggers;
};

} // namespace sonvarex::ui
