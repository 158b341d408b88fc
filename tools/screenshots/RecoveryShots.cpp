// What a start tells of the recordings a killed run left behind, and a recording that could not start.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "ShotSupport.h"
#include "app/DefaultScreenFactory.h"
#include "app/RootApp.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/Recorder.h"
#include "screens/home/HomePage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/RecordControlPanel.h"
#include "storage/RecordStore.h"
#include "ui/PageNavigator.h"

namespace sonvarex::shots {

using namespace sonvarex::ui;

namespace {

// 31 s of the sensor's inputs in a recording that is never stopped, as a run that was killed leaves it.
void leaveInterruptedRecording(const SensorPtr& sensor)
{
    constexpr int rate = 8000;
    const auto channels = static_cast<std::int64_t>(sensor->inputs.size());
    const std::int64_t frames = std::int64_t{rate} * 31;
    Recorder recorder(RecordAppMode::Vibration);
    if (!recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, rate}, channels, nullptr))
        return;
    const std::vector<std::int32_t> raw(static_cast<std::size_t>(frames * channels), 0);
    const std::vector<std::vector<double>> lists(static_cast<std::size_t>(channels),
                                                 std::vector<double>(static_cast<std::size_t>(frames), 0.0));
    recorder.writeTriggered(raw, channels, frames, lists, rate);
}

} // namespace

void recoveryShots(ShotContext& context)
{
    HomePage& home = context.window.home();
    PageNavigator& navigator = context.window.navigator();

    // A start after a killed run: the dialog after the sensor choice, drawn over this window, which the other
    // one covers exactly (the other's home page starts at once, before a dialog could be watched for on it).
    // This window's header leaves first, so that the other's start asks it nothing; the recovered record goes
    // again afterwards.
    leaveInterruptedRecording(home.deviceMonitor().current);
    home.header()->stop();
    context.grabWithDialog(QStringLiteral("home-recovered-recordings"), [&] {
        RootApp next(navigator.localizations(), context.services, defaultScreenFactory(context.services));
        next.setGeometry(context.window.geometry());
        next.show();
        settle(500);
        next.hide();
        RecordStore& adopted = next.home().recordStore();
        const auto all = adopted.searchRecords("");
        if (!all.empty()) {
            const auto file = resolveRecordPath(all.back()->dataFile);
            std::error_code ignored;
            if (adopted.removeRecord(all.back()))
                std::filesystem::remove(file, ignored);
        }
    });
    home.header()->start();
    settle(300);

    // A start that cannot begin: a file stands where the records folder goes.
    const auto factoryHeld = defaultScreenFactory(context.services);
    const ScreenFactory& factory = *factoryHeld;
    auto* live = dynamic_cast<AnalysisPage*>(
        factory.vibrationLivePage(home.deviceMonitor().current, home.deviceMonitor(), home.recordStore()));
    if (!live) {
        std::fprintf(stderr, "recovery: no vibration page\n");
        ++context.failures;
        return;
    }
    navigator.push(live);
    settle(500);
    if (!live->recordPanel()) {
        std::fprintf(stderr, "recovery: no record control on the vibration page\n");
        ++context.failures;
        navigator.back();
        return;
    }
    const std::filesystem::path folder = recordsFolder();
    const std::filesystem::path aside = folder.string() + ".aside";
    std::error_code ec;
    std::filesystem::rename(folder, aside, ec);
    { std::ofstream(folder) << "in the way"; }
    live->recordPanel()->toggleRecording();
    settle(200);
    context.grab(QStringLiteral("vibration-record-start-failure"));
    std::filesystem::remove(folder, ec);
    if (std::filesystem::exists(aside))
        std::filesystem::rename(aside, folder, ec);
    navigator.back();
    settle(100);
}

} // namespace sonvarex::shots
