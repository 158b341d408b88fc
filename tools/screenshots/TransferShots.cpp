// The transfer function page on the simulated shaker pair, its force and acceleration transducers linked as a
// user links them on the sensor's page, and in an impact test on the simulated hammer pair with a hit waiting.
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
#include "storage/AnalysisSettingsStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"
#include "ui/ScreenFactory.h"

namespace sonvarex::shots {

using namespace sonvarex::ui;

namespace {

constexpr const char* shakerSerial = "241105";
constexpr const char* hammerSerial = "241106";

struct PairTransducer {
    const char* model;
    const char* measure;
    double sensitivity; // mV per unit, as the simulated input reads it
};

TransducerPtr storedTransducer(TransducerStore& store, const char* serial, const PairTransducer& made)
{
    for (const TransducerPtr& stored : store.getTransducers())
        if (stored->model == made.model)
            return stored;
    auto transducer = std::make_shared<Transducer>();
    transducer->manu = "Acme";
    transducer->model = made.model;
    transducer->sn = serial;
    transducer->sensitivity = made.sensitivity;
    transducer->input = "mV";
    transducer->measure = made.measure;
    store.addTransducer(transducer);
    return transducer;
}

// The pair of that serial with a force transducer on input 1 and an accelerometer on input 2, stored; the pair,
// or none.
SensorPtr linkedPair(AppSession& session, DeviceMonitor& monitor, const char* serial, const PairTransducer& force,
                     const PairTransducer& response)
{
    SensorPtr pair;
    for (const SensorPtr& sensor : monitor.devicesToSensors())
        if (sensor->sn == serial)
            pair = sensor;
    if (!pair || pair->inputs.size() < 2)
        return nullptr;
    TransducerStore& transducers = *session.transducerStore;
    const TransducerPtr links[] = {storedTransducer(transducers, serial, force),
                                   storedTransducer(transducers, serial, response)};
    for (std::size_t i = 0; i < 2; ++i) {
        TransducerLink link;
        link.transducer = links[i];
        pair->inputs[i].sensitivity.transducer = link;
    }
    session.sensorStore.saveSensor(*pair);
    for (const SensorPtr& sensor : monitor.devicesToSensors())
        if (sensor->sn == serial)
            return sensor;
    return nullptr;
}

// The impact test on the hammer pair, its second hit waiting for a decision.
void impactShot(ShotContext& context, const ScreenFactory& factory, DeviceMonitor& monitor)
{
    // The hammer's 2 mV/N and the structure's accelerometer at 1 mV/(m/s^2), as the simulated pair makes them.
    const SensorPtr pair = linkedPair(context.window.session(), monitor, hammerSerial, {"IH-02", "N", 2.0},
                                      {"AT-01", "m/s^2", 1.0});
    if (!pair) {
        std::fprintf(stderr, "transfer: no hammer pair in the default device set\n");
        ++context.failures;
        return;
    }
    monitor.selectDevice(pair);
    settle(300);
    AnalysisSettings& settings = getAnalysisSettings();
    const TransferSettings kept = settings.transfer;
    settings.transfer.excitation = TransferExcitation::impact;
    saveAnalysisSettings(settings);
    auto* page = dynamic_cast<TransferPage*>(factory.transferLivePage(pair, monitor));
    if (!page) {
        ++context.failures;
    } else {
        context.window.navigator().push(page);
        // The hits come every 2 s from 0.5 s, each frame of 0.68 s ended 1.2 s after its hit: the first one
        // taken, the second waits, its coherence that of both.
        settle(1800);
        if (page->state().hitWaiting())
            page->state().acceptHit();
        settle(2000);
        context.window.resize(context.size);
        settle(300);
        if (!page->state().hitWaiting()) {
            std::fprintf(stderr, "transfer: no hit waiting in the impact test\n");
            ++context.failures;
        }
        const QString path = context.name(QStringLiteral("transfer-impact"));
        const bool saved = context.window.grab().save(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        context.failures += !saved;
        context.window.navigator().back();
        settle(100);
    }
    settings.transfer = kept;
    saveAnalysisSettings(settings);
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
    const SensorPtr pair =
        linkedPair(context.window.session(), monitor, shakerSerial, {"FT-10", "N", 10.0}, {"AT-10", "m/s^2", 10.0});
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
    impactShot(context, factory, monitor);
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
