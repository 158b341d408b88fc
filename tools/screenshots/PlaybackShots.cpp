// The playback pages of a record made from the simulated sensor, integrated once on the vibration page, and of
// an imported plain WAV file without calibration on the acoustic page.
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "ShotSupport.h"
#include "app/DefaultScreenFactory.h"
#include "app/RootApp.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "screens/home/HomePage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/RecordControlPanel.h"
#include "screens/measurement/RecordPlaybackBar.h"
#include "storage/AnalysisSettingsStore.h"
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
    // This count is what tells a new record from older ones: the last entry is returned only if
    // the list has grown by the end. That relies on the search listing the newest record last.
    const std::size_t before = records.searchRecords("").size();
    auto* live = dynamic_cast<AnalysisPage*>(
        factory.vibrationLivePage(home.deviceMonitor().current, home.deviceMonitor(), records));
    if (!live)
        return nullptr;
    navigator.push(live);
    settle(500);
    // Without a record panel nothing is recorded, the count stays the same and the function
    // returns none.
    if (live->recordPanel()) {
        live->recordPanel()->toggleRecording();
        // The wait between the two toggles sets the length of the record, about four seconds.
        settle(4000);
        live->recordPanel()->toggleRecording();
    }
    settle(100);
    navigator.back();
    settle(100);
    const auto all = records.searchRecords("");
    return all.size() > before ? all.back() : nullptr;
}

// Four seconds of white noise of 1040.7 counts RMS in a 16-bit WAV file without calibration (-30 dBFS),
// imported as a user imports one; the record, or none.
RecordInfoPtr importPlainWav(RecordStore& records)
{
    const std::filesystem::path source = std::filesystem::temp_directory_path() / "Noise.wav";
    WavRecordWriter writer;
    writer.channels = 1;
    writer.sampleRate = 48000;
    writer.bitsPerSample = 16;
    if (!writer.createWav(source))
        return nullptr;
    // A fixed seed, so that repeated runs of one build draw the same noise.
    std::mt19937 random(7);
    // 1040.7 / 32768 is 0.0318, or -30 dB of full scale. The 16-bit limit lies about 31 standard
    // deviations out, so the rounded values need no clamping.
    std::normal_distribution<double> noise(0.0, 1040.7);
    std::vector<std::int32_t> samples(4 * 48000);
    for (std::int32_t& sample : samples)
        sample = static_cast<std::int32_t>(std::lround(noise(random)));
    writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
    writer.finishWav();
    ImportJob job(records, {source});
    // The job is stepped to its end right here, so the source file can be removed straight after
    // the loop.
    while (!job.finished())
        job.step();
    std::error_code ignored;
    std::filesystem::remove(source, ignored);
    return job.imported().empty() ? nullptr : job.imported().front();
}

} // namespace

// Makes both records first, then takes each kind of page through the same steps: push, play, shoot
// the time view and the spectrum, stop, go back. A missing record, page or bar counts in
// context.failures. Only a missing sensor record ends the function early, before any setting is
// changed.
void playbackShots(ShotContext& context)
{
    // Held until the function returns, because the page makers below use the factory by reference.
    const auto factoryHeld = defaultScreenFactory(context.services);
    const ScreenFactory& factory = *factoryHeld;
    PageNavigator& navigator = context.window.navigator();
    const RecordInfoPtr record = recordFromSensor(context, factory);
    if (!record) {
        std::fprintf(stderr, "playback: no record was made from the sensor\n");
        ++context.failures;
        return;
    }
    RecordStore& records = context.window.home().recordStore();
    const RecordInfoPtr plain = importPlainWav(records);
    if (!plain) {
        std::fprintf(stderr, "playback: the plain WAV file was not imported\n");
        ++context.failures;
    }
    AnalysisSettings& settings = getAnalysisSettings();
    // The page comes from a function rather than ready made, so that it is built only after its
    // calculus has been set.
    struct Kind {
        const char* name;
        std::function<Page*()> make;
        CalculusType calculus = CalculusType::none;
        bool dialogs = true; // also the leave question and the stopped page
    };
    std::vector<Kind> kinds = {
        {"vibration-playback", [&] { return factory.vibrationPlaybackPage(record, 0, -1); }},
        {"acoustic-playback", [&] { return factory.acousticPlaybackPage(record, 0, -1); }},
        {"vibration-playback-integral", [&] { return factory.vibrationPlaybackPage(record, 0, -1); },
         CalculusType::integral, false},
    };
    // A failed import costs only this one kind; the others need just the sensor's record.
    if (plain)
        kinds.push_back({"acoustic-playback-plain-wav", [&] { return factory.acousticPlaybackPage(plain, 0, -1); },
                         CalculusType::none, false});
    // The settings object is shared with the rest of the run, so the old value is put back after
    // the loop, which every skipped kind also reaches.
    const CalculusType calculusBefore = settings.calcu;
    for (const Kind& kind : kinds) {
        settings.calcu = kind.calculus;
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
        page->showView(AnalysisView::spectrum);
        settle(1500);
        context.grab(name + "-spectrum");
        if (!kind.dialogs) {
            // Toggled only while busy, since a toggle on an idle page starts playback. The two
            // waits already take 3 s of a record of about 4 s, so it may have ended by itself.
            if (page->state().isPageBusy())
                page->playbackBar()->togglePlayback();
            settle(100);
            navigator.back();
            settle(100);
            continue;
        }
        context.grabWithDialog(name + "-leave-question", [&] { page->confirmStopAnalysis(); });
        // The state is read afresh here, as playback may have stopped while the question was up.
        if (page->state().isPageBusy())
            page->playbackBar()->togglePlayback();
        settle(300);
        context.grab(name + "-stopped");
        navigator.back();
        settle(100);
    }
    settings.calcu = calculusBefore;
    // Later parts of the run find the records list as it was.
    for (const RecordInfoPtr& made : {record, plain}) {
        if (!made)
            continue;
        // The pointer held here keeps dataFile readable after the store has dropped the record.
        records.removeRecord(made);
        std::error_code ignored;
        std::filesystem::remove(resolveRecordPath(made->dataFile), ignored);
    }
    settle(50);
}

} // namespace sonvarex::shots
