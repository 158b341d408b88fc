// The playback pages on real records: a recording of the simulated accelerometer replayed through the
// vibration playback page, the playback bar's range, band and button, and a record whose file is gone.
#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>

#include "charts/RecordWaveformChart.h"
#include "engine/analysis/Chains.h"
#include "engine/device/DevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/MeasurementPanel.h"
#include "screens/measurement/RecordControlPanel.h"
#include "screens/measurement/RecordPlaybackBar.h"
#include "storage/AnalysisSettingsStore.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::processEventsFor;

// One device with two inputs, each a steady sine: 159.2 at amplitude 9.81 and 80.0 at half that.
// Because the signals do not change over time, the peak read at one moment of the live run can be
// compared with the peak the replay finds at another. The test below relies on recording at 48000,
// in the caption and in the frame count.
const char* replayAccelerometer = R"({"devices": [{
  "id": "sim-accelerometer-240517", "name": "Vudorarov VA3100", "manu": "Vudorarov", "prod": "VA3100",
  "sn": "240517", "type": 2, "descriptors": ["VA3100 12405174096041230240315"],
  "freqs": [48000, 44100, 32000, 22050, 16000, 11025, 8000], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 159.2, "amplitude": 9.81, "phase": 0.0}]},
             {"signal": [{"kind": "sine", "frequency": 80.0, "amplitude": 4.905, "phase": 0.0}]}]}]})";

// A record of the given frames at the rate, one 16-bit channel holding i % 1000, with a start and stop time
// that match its length.
RecordInfoPtr writeRecord(const std::string& name, int rate, std::int64_t frames)
{
    // The folder has to stand before the file is created in it. Calling this again for a later
    // record of the same test is harmless, as an existing directory is no error.
    fs::create_directories(recordsFolder());
    WavRecordWriter writer;
    writer.channels = 1;
    writer.sampleRate = rate;
    writer.bitsPerSample = 16;
    writer.createWav(resolveRecordPath(name));
    std::vector<std::int32_t> samples;
    // A sawtooth from 0 to 999, well inside 16 bits, so no sample is clipped. With zero frames the
    // loop adds nothing and the file gets no samples, which the empty-record test uses.
    for (std::int64_t i = 0; i < frames; ++i)
        samples.push_back(static_cast<std::int32_t>(i % 1000));
    writer.writeWavSamples(samples, frames);
    writer.finishWav();
    auto record = std::make_shared<RecordInfo>();
    record->name = name;
    record->dataFile = name;
    record->freq = rate;
    record->chs = 1;
    record->format = SampleFormat::PCM16;
    record->start = LocalDateTime{2024, 5, 6, 10, 0, 0, 0, 0};
    // The length in whole milliseconds, rounded down: 64700 frames at 8000 give 8087. A rate of
    // zero gives a length of zero instead of a division by zero.
    const std::int64_t ms = rate > 0 ? frames * 1000 / rate : 0;
    record->stop = record->start;
    // The start is 10:00:00.000, so the hours are added to it while the smaller fields can simply
    // be set. A length of 8087 ms stops at 10:00:08.087. Nothing carries into the day, so this
    // holds for records shorter than 14 hours.
    record->stop.hour += static_cast<int>(ms / 3600000);
    record->stop.minute = static_cast<int>(ms / 60000 % 60);
    record->stop.second = static_cast<int>(ms / 1000 % 60);
    record->stop.millisecond = static_cast<int>(ms % 1000);
    return record;
}

// Playback pages run on a scheduler that moves only when a test advances it, so seconds of replay
// pass without waiting and positions can be checked closely. Tests push pages onto the navigator,
// start the replay through its bar and then call run.
class RecordPlaybackTest : public testing::DataFolderTest {
protected:
    RecordPlaybackTest()
    {
        // The root page stays at the bottom of the stack, so a depth of 1 means that every page a
        // test pushed is gone.
        navigator.setRoot(new testing::TitledPage(QStringLiteral("root")));
        navigator.resize(720, 1280);
        navigator.show();
    }
    // Pages a test left open, for instance after a failed ASSERT, are closed here while the
    // services, links and scheduler they were given are still alive: members are destroyed only
    // after this body has run.
    ~RecordPlaybackTest() override
    {
        navigator.hide();
        while (navigator.depth() > 1)
            navigator.close(navigator.top());
        processEventsFor(5);
    }
    // A replay whose ticks measure time on the hand-driven scheduler.
    std::shared_ptr<RecordPlayback> playbackOf(RecordInfoPtr record, std::int64_t start = 0, std::int64_t end = -1,
                                               AnalysisKind kind = AnalysisKind::vibration)
    {
        // The defaults replay the whole record: an end of -1 stands for the record's own end.
        // Start and end are frames, not seconds, so 12 s at 8000 is written as 8000 * 12.
        auto playback = std::make_shared<RecordPlayback>(std::move(record), start, end, kind, fakes.scheduler);
        // The ticks come from the fake scheduler, so elapsed time must come from it too. With the
        // real clock, a simulated second would measure as almost nothing and the replay would
        // hardly move. The function refers to the fixture, so it must not be called after the test
        // ends.
        playback->recordAnalysis()->clock = [this] {
            return std::chrono::steady_clock::time_point(fakes.scheduler.now());
        };
        return playback;
    }
    // Advances in steps of 50 ms and handles Qt events after each, so that widget updates mix with
    // the ticks as they would in a running program. A time that is no multiple of 50 is rounded
    // up: 120 ms would advance 150.
    void run(std::chrono::milliseconds time)
    {
        for (auto t = 0ms; t < time; t += 50ms) {
            fakes.scheduler.advance(50ms);
            QApplication::processEvents();
        }
    }

    // Declared first and therefore destroyed last, after the navigator with its pages.
    testing::FakeServices fakes;
    PageNavigator navigator{AppLocalizations::english()};
    AnalysisPageLinks links;
};

// Records about three seconds from the live page, notes the peak the live chain measured, then
// replays the stored record through the playback page and expects the same peak. This covers the
// path from device through file and back to the analysis.
TEST_F(RecordPlaybackTest, AReplayThroughThePlaybackPageMeasuresWhatTheLiveRunMeasured)
{
    // The device plugin and the channels are reached through free functions, so their state
    // outlives a test. They are reset before this device is registered and again at the end, to
    // keep it away from other tests.
    resetDevicePlugin();
    auto plugin = std::make_shared<SimulatedDevicePlugin>(fakes.scheduler);
    registerMethodChannel(deviceMethodChannelName, plugin);
    registerMessageChannel(sampleMessageChannelName, plugin);
    plugin->loadDeviceText(replayAccelerometer, "test");
    AppSession session{fakes.scheduler};
    // Due work runs before the sensors are read, because front() needs a list that is not empty.
    fakes.scheduler.runDue();
    SensorPtr sensor = session.deviceMonitor.devicesToSensors().front();
    session.deviceMonitor.selectDevice(sensor);

    auto* live = new VibrationLivePage(fakes.services, links, session.recordStore, session.deviceMonitor, sensor);
    navigator.push(live);
    processEventsFor(10);
    run(1000ms);
    live->recordPanel()->button()->click();
    run(3000ms);
    // The cast is to a reference, so a chain of another type throws and fails the test instead of
    // yielding a null pointer.
    const auto& liveChain = dynamic_cast<const VibrationChain&>(*live->state().chains()[0]);
    // Copied as plain numbers, because the live page that owns this chain is closed before the
    // replay is compared.
    const double liveAmplitude = liveChain.mainPeak.amplitude;
    const double liveFrequency = liveChain.mainPeak.frequency;
    live->recordPanel()->button()->click();
    // Guards the comparison further down: with a live amplitude of zero the tolerance would be
    // zero too, and a silent replay would pass.
    ASSERT_GT(liveAmplitude, 0.0);
    navigator.top()->finish();
    processEventsFor(10);
    const auto records = session.recordStore.searchRecords("");
    ASSERT_EQ(records.size(), 1u);

    auto playback = playbackOf(records[0]);
    auto* page = new VibrationPlaybackPage(fakes.services, links, playback);
    navigator.push(page);
    processEventsFor(10);
    EXPECT_TRUE(page->captionText().startsWith("48000 Hz, ")) << page->captionText().toStdString();
    EXPECT_EQ(page->messageText(), "");
    RecordPlaybackBar* bar = page->playbackBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(playback->running()) << "the bar starts the replay";
    bar->button()->click();
    EXPECT_TRUE(playback->running());
    EXPECT_TRUE(bar->button()->playing());
    const std::int64_t before = playback->recordAnalysis()->currentFrame;
    // Two seconds at 48000 are 96000 frames. The tolerance of 6000 frames is 125 ms, a little over
    // two steps of run.
    run(2000ms);
    // Real-time pace: 2 s of ticks replay 2 s of frames (the last tick may still be due).
    EXPECT_NEAR(static_cast<double>(playback->recordAnalysis()->currentFrame - before), 96000.0, 6000.0);
    const auto& replayChain = dynamic_cast<const VibrationChain&>(*playback->chains()[0]);
    EXPECT_NEAR(replayChain.mainPeak.frequency, liveFrequency, 0.01);
    EXPECT_NEAR(replayChain.mainPeak.amplitude, liveAmplitude, 0.005 * liveAmplitude);
    EXPECT_GT(bar->chart()->windowStart(), 1.5) << "the band follows the position";
    page->finish();
    processEventsFor(10);
    EXPECT_FALSE(playback->running()) << "closing stops the replay";

    resetDevicePlugin();
    clearPlatformChannels();
}

// The band is the range's whole seconds divided by 250, but no less than 0.125 s. So 100 s give
// 0.4, while 10 s would give 0.04 and are raised to 0.125. The minimum applies up to 31.25 s.
TEST_F(RecordPlaybackTest, TheBarsBandIsARangeInWholeSecondsOverTwoHundredFiftyAtLeastAnEighth)
{
    struct Case {
        const char* name;
        int rate;
        std::int64_t start;
        std::int64_t end;
        std::int64_t recordFrames; // the record's length by its times
        PlaybackBarRange expected;
    };
    // The 31.9 s case shows the rounding: 31 / 250 is 0.124 and is raised to 0.125, whereas 31.9 /
    // 250 would be 0.1276. An end before the start is kept as given, and only the band falls back
    // to the minimum.
    const Case cases[] = {
        {"10 s", 1000, 0, 10000, 10000, {0.0, 10.0, 0.0, 0.125}},
        {"100 s", 1000, 0, 100000, 100000, {0.0, 100.0, 0.0, 0.4}},
        {"31.9 s counts as 31", 1000, 0, 31900, 31900, {0.0, 31.9, 0.0, 0.125}},
        {"from 12 s", 1000, 12000, 40000, 40000, {12.0, 40.0, 12.0, 0.125}},
        {"end unset: the record's duration", 1000, 0, -1, 300000, {0.0, 300.0, 0.0, 1.2}},
        {"an end before the start", 1000, 5000, 2000, 5000, {5.0, 2.0, 5.0, 0.125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<RecordInfo>();
        record->freq = c.rate;
        record->chs = 1;
        record->start = LocalDateTime{2024, 5, 6, 10, 0, 0, 0, 0};
        record->stop = record->start;
        // Every case has a rate of 1000, so a frame is a millisecond: 300000 frames become 5
        // minutes. A case with another rate would need its rate in this conversion, and one of an
        // hour or more would need the hour field.
        record->stop.minute = static_cast<int>(c.recordFrames / 1000 / 60);
        record->stop.second = static_cast<int>(c.recordFrames / 1000 % 60);
        record->stop.millisecond = static_cast<int>(c.recordFrames % 1000);
        RecordAnalysis analysis(record, c.start, c.end, ChainKind::Vibration, fakes.scheduler);
        const PlaybackBarRange range = playbackBarRange(analysis);
        EXPECT_DOUBLE_EQ(range.start, c.expected.start);
        EXPECT_DOUBLE_EQ(range.end, c.expected.end);
        EXPECT_DOUBLE_EQ(range.position, c.expected.position);
        EXPECT_DOUBLE_EQ(range.bandWidth, c.expected.bandWidth);
    }
}

// Replays only seconds 12 to 14 of a 20 s record, so that positions counted from the record's
// start and from the range's start cannot be confused. One bar is taken through start, pause,
// resume, the end and a new start.
TEST_F(RecordPlaybackTest, TheBarStartsStopsAndResumesAndItsBandFollowsFromTheRangeStart)
{
    auto record = writeRecord("bar.wav", 8000, 8000 * 20);
    auto playback = playbackOf(record, 8000 * 12, 8000 * 14);
    RecordAnalysis& analysis = *playback->recordAnalysis();
    RecordPlaybackBar bar(analysis, false, -1, fakes.scheduler, AppLocalizations::english());
    EXPECT_EQ(bar.channel(), 0) << "a negative channel shows channel 0";
    EXPECT_EQ(bar.chart()->channel(), 0);
    EXPECT_EQ(bar.button()->toolTip(), "Record ON/OFF");
    fakes.scheduler.runDue();
    ASSERT_TRUE(bar.chart()->loaded());
    ASSERT_FALSE(bar.chart()->loadFailed());
    // Replaying from 12 s: the band starts at the strip's left edge.
    auto bands = bar.chart()->bands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_DOUBLE_EQ(bands[0].from, 0.0);
    EXPECT_DOUBLE_EQ(bands[0].to, 0.125);

    bar.togglePlayback();
    EXPECT_TRUE(analysis.running);
    EXPECT_TRUE(bar.refreshing());
    run(1000ms);
    bar.togglePlayback();
    EXPECT_FALSE(analysis.running);
    EXPECT_FALSE(bar.refreshing());
    EXPECT_FALSE(bar.button()->playing());
    const std::int64_t paused = analysis.currentFrame;
    EXPECT_GT(paused, 8000 * 12);
    EXPECT_LT(paused, 8000 * 14);
    // The strip counts seconds from the start of the range: a pause at frame 104000 is 13 s into
    // the record and puts the band at 1.0.
    EXPECT_NEAR(bar.chart()->bands()[0].from, static_cast<double>(paused - 8000 * 12) / 8000.0, 1e-12);

    // Starting again continues where it stopped.
    bar.togglePlayback();
    EXPECT_EQ(analysis.currentFrame, paused);
    // At most two seconds of the range are left, so this run is certain to pass its end.
    run(2000ms);
    // The end stops the replay and rewinds; the refresh goes on and shows the play mark again.
    EXPECT_FALSE(analysis.running);
    EXPECT_EQ(analysis.currentFrame, 8000 * 12);
    EXPECT_TRUE(bar.refreshing());
    EXPECT_FALSE(bar.button()->playing());
    EXPECT_DOUBLE_EQ(bar.chart()->bands()[0].from, 0.0);
    // A later tap replays from the start and starts no second refresh.
    const std::size_t pending = fakes.scheduler.pendingCount();
    bar.togglePlayback();
    EXPECT_TRUE(analysis.running);
    EXPECT_EQ(fakes.scheduler.pendingCount(), pending + 1) << "only the replay's own tick is new";
    // Stops the replay before the bar and the analysis it refers to go out of scope.
    bar.togglePlayback();
}

// The replay belongs to the playback object and the bar to the layout, so a new bar must pick up a
// replay it did not start. The 4 s record is long enough: 2.5 s have been played after both
// rebuilds, and the last run takes it past the end.
TEST_F(RecordPlaybackTest, EveryBarOfARebuiltPageFollowsTheReplayToItsEnd)
{
    auto record = writeRecord("rebuilt.wav", 8000, 8000 * 4);
    auto playback = playbackOf(record);
    auto* page = new VibrationPlaybackPage(fakes.services, links, playback);
    navigator.push(page);
    processEventsFor(10);
    ASSERT_TRUE(page->playbackBar());
    page->playbackBar()->button()->click();
    ASSERT_TRUE(playback->running());
    run(500ms);

    // Another view, then another orientation: each lays the page out anew with a new bar.
    const std::function<void()> rebuilds[] = {[&] { page->showView(AnalysisView::spectrum); },
                                              [&] { navigator.resize(1280, 720); }};
    for (const auto& rebuild : rebuilds) {
        const int layouts = page->layoutCount();
        rebuild();
        processEventsFor(10);
        // Proves that the page was really laid out anew. Otherwise the checks below could pass on
        // the old bar.
        ASSERT_GT(page->layoutCount(), layouts);
        // Fetched again after each rebuild, since a pointer to the bar of an earlier layout must
        // not be used.
        RecordPlaybackBar* bar = page->playbackBar();
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->refreshing());
        EXPECT_TRUE(bar->button()->playing());
        const double before = bar->chart()->windowStart();
        run(1000ms);
        EXPECT_GT(bar->chart()->windowStart(), before + 0.5) << "the band moves";
    }
    run(2000ms);
    ASSERT_FALSE(playback->running());
    RecordPlaybackBar* bar = page->playbackBar();
    EXPECT_FALSE(bar->button()->playing()) << "the end shows the play mark";
    EXPECT_DOUBLE_EQ(bar->chart()->windowStart(), 0.0) << "the band returns to the start";
}

// The last slice of a replay comes with its end: the value panel shows it, so the sound level meter's elapsed time
// is the record's length, 8 s, and not that of the slice before.
TEST_F(RecordPlaybackTest, TheValuesAtTheEndOfAReplayAreThoseOfTheWholeRecord)
{
    // The first length is exactly 8 s. The second adds 700 frames, 87.5 ms, and must still read
    // 00:00:08, as the card shows whole seconds.
    for (const std::int64_t frames : {std::int64_t{64000}, std::int64_t{64000 + 700}}) {
        SCOPED_TRACE(frames);
        auto playback = playbackOf(writeRecord("eight.wav", 8000, frames), 0, -1, AnalysisKind::acoustic);
        auto* page = new AcousticPlaybackPage(fakes.services, links, playback);
        navigator.push(page);
        processEventsFor(10);
        ASSERT_TRUE(page->playbackBar());
        page->playbackBar()->button()->click();
        run(10000ms);
        ASSERT_FALSE(playback->running());
        const QStringList cards = page->panel()->cardTexts();
        const auto elapsed = std::find_if(cards.begin(), cards.end(),
                                          [](const QString& card) { return card.startsWith("Elapsed Time"); });
        ASSERT_NE(elapsed, cards.end()) << cards.join(" | ").toStdString();
        EXPECT_TRUE(elapsed->endsWith("00:00:08")) << elapsed->toStdString();
        page->finish();
        processEventsFor(10);
    }
}

TEST_F(RecordPlaybackTest, AReplayWithoutASpectrumShowsNoMainPeakFromStartToEnd)
{
    // Shorter than one FFT frame, as a 0.3 s sound file is, and a record of no frame at all.
    getAnalysisSettings().fftValues[AnalysisValueType::MainAmplitude] = true;
    struct Case {
        const char* name;
        std::int64_t frames;
    };
    for (const Case& c : {Case{"short.wav", 2400}, Case{"empty.wav", 0}}) {
        SCOPED_TRACE(c.name);
        auto playback = playbackOf(writeRecord(c.name, 8000, c.frames));
        auto* page = new VibrationPlaybackPage(fakes.services, links, playback);
        navigator.push(page);
        processEventsFor(10);
        ASSERT_TRUE(page->playbackBar());
        // Collects the text of both main peak rows from the page's current state. Comparing with a
        // list of two also fails when a row is absent, which a check of each found row would miss.
        const auto mainPeak = [&page] {
            const AnalysisPageState& state = page->state();
            std::vector<std::string> texts;
            for (const auto& row : state.valueList)
                if (row.label == "Main Frequency" || row.label == "Amplitude at main frequency")
                    texts.push_back(row.valueFunction(*state.chains()[0]).value);
            return texts;
        };
        page->playbackBar()->button()->click();
        // 100 ms lie inside the 0.3 s record, so its values are read in mid-replay. The further
        // second then takes it past the end.
        run(100ms);
        EXPECT_EQ(mainPeak(), (std::vector<std::string>{"--", "--"})) << "while it plays";
        run(1000ms);
        EXPECT_FALSE(playback->running());
        EXPECT_EQ(mainPeak(), (std::vector<std::string>{"--", "--"})) << "after the end";
        page->finish();
        processEventsFor(10);
    }
}

TEST_F(RecordPlaybackTest, ARecordWhoseFileIsGoneNeitherPlaysNorHidesTheFailure)
{
    auto record = writeRecord("gone.wav", 8000, 8000);
    // The record keeps its name, times and format, so the page still opens and only reading the
    // samples fails.
    fs::remove(resolveRecordPath(record->dataFile));
    auto playback = playbackOf(record);
    auto* page = new AcousticPlaybackPage(fakes.services, links, playback);
    navigator.push(page);
    processEventsFor(10);
    RecordPlaybackBar* bar = page->playbackBar();
    ASSERT_TRUE(bar);
    // The strip loads its waveform on the scheduler, so the failure shows only after the due work
    // has run.
    fakes.scheduler.runDue();
    EXPECT_TRUE(bar->chart()->loadFailed());
    EXPECT_EQ(bar->chart()->statusText(), "Record file load failed!\nthe file is missing");
    bar->button()->click();
    EXPECT_FALSE(playback->running());
    EXPECT_FALSE(bar->refreshing());
    EXPECT_FALSE(bar->button()->playing());
    // Nothing plays, so leaving asks nothing.
    EXPECT_TRUE(navigator.back());
    processEventsFor(10);
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(RecordPlaybackTest, TheLandscapeBarHasNoTooltipAndTheStripFollowsTheInputTab)
{
    auto record = writeRecord("wide.wav", 8000, 8000 * 2);
    // Resized before the page is created, so its first layout is already landscape. The fixture's
    // window is portrait, 720 by 1280.
    navigator.resize(1280, 720);
    auto playback = playbackOf(record);
    auto* page = new VibrationPlaybackPage(fakes.services, links, playback);
    navigator.push(page);
    processEventsFor(10);
    ASSERT_TRUE(page->landscape());
    ASSERT_TRUE(page->playbackBar());
    EXPECT_TRUE(page->playbackBar()->button()->toolTip().isEmpty());
    EXPECT_EQ(page->playbackBar()->chart()->channel(), 0);
}

} // namespace
} // namespace sonvarex::ui
