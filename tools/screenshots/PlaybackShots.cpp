// The playback pages of a record made from the simulated sensor.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ShotSupport.h"
#include "app/DefaultScreenFactory.h"
#include "app/RootApp.h"
#include "engine/record/RecordPaths.h"
#include "screens/home/HomePage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/RecordControlPanel.h"
#include "screens/measurement/RecordPlaybackBar.h"
#include "storage/RecordStore.h"
#include "ui/PageNavigator.h"
#include "ui/ScreenFactory.h"

namespace sonvarex::shots {

using namespace sonvarex::ui;

namespace {

// Records a few seconds of the accelerometer on its vibration page; the record, or none.
RecordInfoPtr recordFromSensor(ShotContext& context, const ScreenFactory& factory)
{
    HomePage& home = context.window.home();
    PageNavigator& navigator = context.window.navigator();
    RecordStore& records = home.recordStore();
    const std::size_t before = records.searchRecords("").size();
    auto* live = dynamic_cast<AnalysisPage*>(
        factory.vibrationLivePage(home.deviceMonitor().current, home.deviceMonitor(), records));
    if (!live)
        return nullptr;
    navigator.push(live);
    settle(500);
    if (live->recordPanel()) {
        live->recordPanel()->toggleRecording();
        settle(4000);
        live->recordPanel()->toggleRecording();
    }
    settle(100);
    navigator.back();
    settle(100);
    const auto all = records.searchRecords("");
    return all.size() > before ? all.back() : nullptr;
}

} // namespace

void playbackShots(ShotContext& context)
{
    const auto factoryHeld = defaultScreenFactory(context.services);
    const ScreenFactory& factory = *factoryHeld;
    PageNavigator& navigator = context.window.navigator();
    const RecordInfoPtr record = recordFromSensor(context, factory);
    if (!record) {
        std::fprintf(stderr, "playback: no record was made from the sensor\n");
        ++context.failures;
        return;
    }
    struct Kind {
        const char* name;
        std::function<Page*()> make;
    };
    const Kind kinds[] = {
        {"vibration-playback", [&] { return factory.vibrationPlaybackPage(record, 0, -1); }},
        {"acoustic-playback", [&] { return factory.acousticPlaybackPage(record, 0, -1); }},
    };
    for (const Kind& kind : kinds) {
        auto* page = dynamic_cast<AnalysisPage*>(kind.make());
        if (!page) {
            ++context.failures;
            continue;
        }
        const QString name = QString::fromUtf8(kind.name);
        navigator.push(page);
        settle(300);
        // The bar comes with the page's layout, once it is shown.
        if (!page->playbackBar()) {
            std::fprintf(stderr, "%s: no playback bar\n", kind.name);
            ++context.failures;
            navigator.back();
            continue;
        }
        page->playbackBar()->togglePlayback();
        settle(1500);
        context.grab(name + "-time");
        page->showView(1);
        settle(1500);
        context.grab(name + "-spectrum");
        context.grabWithDialog(name + "-leave-question", [&] { page->confirmStopAnalysis(); });
        if (page->state().isPageBusy())
            page->playbackBar()->togglePlayback();
        settle(300);
        context.grab(name + "-stopped");
        navigator.back();
        settle(100);
    }
    // Later parts of the run find the records list as it was.
    context.window.home().recordStore().removeRecord(record);
    std::error_code ignored;
    std::filesystem::remove(resolveRecordPath(record->dataFile), ignored);
    settle(50);
}

} // namespace sonvarex::shots
