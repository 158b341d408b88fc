// The transfer function page on the simulated shaker pair, its force and acceleration transducers linked as a
// user links them on the sensor's page.
#include <QPixmap>
#include <cstdio>

#include "ShotSupport.h"
#include "app/DefaultScreenFactory.h"
#include "app/RootApp.h"
#include "charts/TransferChart.h"
#include "engine/device/DeviceMonitor.h"
#include "screens/home/HomePage.h"
#include "screens/transfer/TransferPage.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "simulated/SimulatedDeviceSet.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"
#include "ui/ScreenFactory.h"

namespace sonvarex::shots {

using namespace sonvarex::ui;

namespace {

constexpr const char* shakerSerial = "241105";

TransducerPtr storedTransducer(TransducerStore& store, const char* model, const char* measure)
{
    for (const TransducerPtr& stored : store.getTransducers())
        if (stored->model == model)
            return stored;
    auto transducer = std::make_shared<Transducer>();
    transducer->manu = "Acme";
    transducer->model = model;
    transducer->sn = shakerSerial;
    transducer->sensitivity = 10.0;
    transducer->input = "mV";
    transducer->measure = measure;
    store.addTransducer(transducer);
    return transducer;
}

// The shaker pair with a force transducer on input 1 and an accelerometer on input 2, stored; the pair, or none.
SensorPtr linkedShakerPair(AppSession& session, DeviceMonitor& monitor)
{
    SensorPtr pair;
    for (const SensorPtr& sensor : monitor.devicesToSensors())
        if (sensor->sn == shakerSerial)
            pair = sensor;
    if (!pair || pair->inputs.size() < 2)
        return nullptr;
    TransducerStore& transducers = *session.transducerStore;
    const TransducerPtr links[] = {storedTransducer(transducers, "FT-10", "N"),
                                   storedTransducer(transducers, "AT-10", "m/s^2")};
    for (std::size_t i = 0; i < 2; ++i) {
        TransducerLink link;
        link.transducer = links[i];
        pair->inputs[i].sensitivity.transducer = link;
    }
    session.sensorStore.saveSensor(*pair);
    for (const SensorPtr& sensor : monitor.devicesToSensors())
        if (sensor->sn == shakerSerial)
            return sensor;
    return nullptr;
}

} // namespace

void transferShots(ShotContext& context)
{
    const auto factoryHeld = defaultScreenFactory(context.services);
    const ScreenFactory& factory = *factoryHeld;
    PageNavigator& navigator = context.window.navigator();
    HomePage& home = context.window.home();
    DeviceMonitor& monitor = home.deviceMonitor();
    const SensorPtr before = monitor.current;
    context.plugin.loadDeviceText(defaultDeviceSetText(), "screenshots");
    settle(1500);
    const SensorPtr pair = linkedShakerPair(context.window.session(), monitor);
    if (!pair) {
        std::fprintf(stderr, "transfer: no shaker pair in the default device set\n");
        ++context.failures;
    } else {
        monitor.selectDevice(pair);
        settle(300);
        auto* page = dynamic_cast<TransferPage*>(factory.transferLivePage(pair, monitor));
        if (!page) {
            ++context.failures;
        } else {
            navigator.push(page);
            // A few seconds of averages at the default 32768 lines, the cursor on the highest peak.
            settle(6000);
            const auto& peaks = page->state().peaks();
            if (!peaks.empty() && page->chart())
                page->chart()->setCursorLine(peaks.front().line);
            settle(200);
            // At the window's size: made taller to show the side column whole, a guide-sized window would turn
            // the page to its portrait layout.
            context.window.resize(context.size);
            settle(50);
            const QString path = context.name(QStringLiteral("transfer"));
            const bool saved = context.window.grab().save(path);
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
            context.failures += !saved;
            navigator.back();
            settle(100);
        }
    }
    // The accelerometer made current again while the shaker is still there, so that the set without the shaker
    // brings no question of which sensor to use.
    if (before)
        for (const SensorPtr& sensor : monitor.devicesToSensors())
            if (sensor->sn == before->sn)
                monitor.selectDevice(sensor);
    settle(300);
    context.plugin.loadDeviceText(oneAccelerometer, "screenshots");
    settle(1500);
}

} // namespace sonvarex::shots
