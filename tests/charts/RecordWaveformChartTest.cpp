/*
 * Exercises RecordWaveformChart on WAV files written on the spot, whose samples form a ramp, so
 * that a point's value tells which frame it came from. Building a chart only queues its load, and
 * nothing is read until the test runs the scheduler. A ManualScheduler serves where the load may
 * run through, a StepScheduler with a step budget of 0 where a test has to move the range or close
 * the chart halfway. Point times count from the start of the loaded range, not of the record.
 * Further tests cover the bands over the strip, the failure text, the value labels and the
 * tooltip.
 */
#include "charts/RecordWaveformChart.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <qcustomplot.h>

#include "engine/ManualScheduler.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "support/RecordingMessages.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;

// Runs the scheduled tasks one at a time, so that a test can act between two steps of a load.
class StepScheduler : public Scheduler {
public:
    // The delay is ignored: tasks run in the order they were queued, and only when a test asks for
    // it.
    TaskId schedule(std::chrono::milliseconds, Task task) override
    {
        queue.push_back({nextId, std::move(task)});
        return nextId++;
    }
    // A periodic task is queued once and does not repeat, otherwise runAll would never find the
    // queue empty.
    TaskId schedulePeriodic(std::chrono::milliseconds, Task task) override { return schedule({}, std::move(task)); }
    void cancel(TaskId id) override
    {
        // Ids are not reused, so this removes one entry at the most. An id that has already run,
        // or is running now, matches nothing.
        std::erase_if(queue, [id](const auto& entry) { return entry.first == id; });
    }
    bool runOne()
    {
        if (queue.empty())
            return false;
        // The task leaves the queue before it runs, because it may itself schedule or cancel and
        // so change the deque under a reference to its front.
        auto task = std::move(queue.front().second);
        queue.pop_front();
        task();
        return true;
    }
    int runAll()
    {
        int ran = 0;
        // Tasks queued by a running task are run as well, so a load that queues its next step is
        // carried to its end.
        while (runOne())
            ++ran;
        return ran;
    }
    std::deque<std::pair<TaskId, Task>> queue;
    TaskId nextId = 1;
};

// A 16-bit record whose frame i holds i % 30000 on channel 0 and its negative on channel 1.
// Frame i holds i % 30000 (negated on the second channel), calibrated at 256 counts of 24 bits per volt so that
// the values read are the 16-bit counts; without calibration, a plain WAV file.
RecordInfoPtr makeRecord(const std::string& name, int rate, std::int64_t frames, int channels = 2,
                         bool calibrated = true)
{
    // The folder has to exist before the writer can create a file in it.
    fs::create_directories(recordsFolder());
    WavRecordWriter writer;
    writer.channels = channels;
    writer.sampleRate = rate;
    writer.bitsPerSample = 16;
    const std::vector<TransducerLink> links(static_cast<std::size_t>(channels), TransducerLink{256.0, "", "V", nullptr});
    if (calibrated)
        writer.calibrations = links;
    writer.createWav(resolveRecordPath(name));
    std::vector<std::int32_t> samples;
    // Frames are interleaved, channel 0 first. The ramp tops out at 29999, so both it and its
    // negative fit into 16 bits.
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int32_t>((i % 30000) * (c ? -1 : 1)));
    writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
    writer.finishWav();
    auto record = std::make_shared<RecordInfo>();
    record->name = name;
    record->dataFile = name;
    record->freq = rate;
    record->chs = channels;
    record->format = SampleFormat::PCM16;
    if (calibrated)
        record->transducers = links;
    record->start = LocalDateTime{2024, 5, 6, 10, 0, 0, 0, 0};
    // The stop time follows from the length: 100000 frames at 1000 Hz are 100000 ms, hence 1 min
    // 40 s 0 ms. The fields are assigned rather than added, which works because the start is on
    // the full hour, and minutes do not carry into hours, so a record must stay under an hour.
    const std::int64_t ms = frames * 1000 / rate;
    record->stop = record->start;
    record->stop.second = static_cast<int>(ms / 1000 % 60);
    record->stop.minute = static_cast<int>(ms / 60000);
    record->stop.millisecond = static_cast<int>(ms % 1000);
    return record;
}

// A chart that reads the file again whenever its range changes. A negative end reaches to the end
// of the record, so (-1, -1) shows all of it.
RecordWaveformSetup detailSetup(double start, double end)
{
    RecordWaveformSetup setup;
    setup.reloadOnRange = true;
    setup.viewStart = start;
    setup.viewEnd = end;
    return setup;
}

// Needs at least one point, since the iterator is dereferenced without a check.
double minY(const std::vector<ChartPoint>& points)
{
    return std::min_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
}

class RecordWaveformChartTest : public testing::DataFolderTest {
protected:
    const AppLocalizations& texts = AppLocalizations::english();
};

TEST_F(RecordWaveformChartTest, ReducesALongRecordToAFewPointsPerColumnOverItsLengthInSeconds)
{
    // About 1389 frames fall into each of 720 columns, so the load has to reduce them.
    auto record = makeRecord("long.wav", 48000, 1'000'000, 1);
    ManualScheduler scheduler;
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(-1.0, -1.0));
    chart.resize(300, 200); // narrower than the least width: 720 columns all the same
    // The constructor has only queued the load; runDue carries it out.
    EXPECT_FALSE(chart.loaded());
    scheduler.runDue();
    ASSERT_TRUE(chart.loaded());
    ASSERT_FALSE(chart.loadFailed());
    const auto* points = chart.shownPoints();
    ASSERT_NE(points, nullptr);
    // Four per column, and a few more where a block of the file ends inside a column.
    EXPECT_LE(points->size(), 4u * 720u + 4u * 16u);
    EXPECT_GE(points->size(), 720u);
    EXPECT_DOUBLE_EQ(points->front().x, 0.0);
    EXPECT_NEAR(points->back().x, 999999.0 / 48000.0, 1e-9);
    EXPECT_TRUE(std::is_sorted(points->begin(), points->end(), [](auto& a, auto& b) { return a.x < b.x; }));
    // The extremes of the signal survive the reduction.
    EXPECT_DOUBLE_EQ(minY(*points), 0.0);
    // The ramp reaches 29999 at 33 single frames among a million. Picking every nth frame would
    // most likely miss them, so this holds only if each column keeps its extremes.
    EXPECT_DOUBLE_EQ(std::max_element(points->begin(), points->end(), [](auto& a, auto& b) { return a.y < b.y; })->y,
                     29999.0);
}

TEST_F(RecordWaveformChartTest, APlainWavFileShowsItsValuesOfFullScaleAsTheReplayReadsThem)
{
    auto record = makeRecord("plain.wav", 8000, 20000, 1, false);
    ManualScheduler scheduler;
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(-1.0, -1.0));
    chart.resize(800, 200);
    scheduler.runDue();
    ASSERT_TRUE(chart.loaded());
    const auto* points = chart.shownPoints();
    ASSERT_NE(points, nullptr);
    // 19999 counts of 16 bits at the top of the ramp.
    EXPECT_NEAR(std::max_element(points->begin(), points->end(), [](auto& a, auto& b) { return a.y < b.y; })->y,
                19999.0 / 32768.0, 1e-6);
}

TEST_F(RecordWaveformChartTest, SwitchingTheChannelShowsItsPointsWithoutReadingTheFileAgain)
{
    auto record = makeRecord("two.wav", 8000, 20000);
    ManualScheduler scheduler;
    // 0.25 s at 8000 Hz are 2000 frames, with values 0 to 1999 on channel 0 and 0 to -1999 on
    // channel 1.
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(0.0, 0.25));
    scheduler.runDue();
    ASSERT_TRUE(chart.loaded());
    // Both channels are loaded, though only one is shown.
    ASSERT_EQ(chart.channelPoints().size(), 2u);
    // With the file gone, a chart that read it again for the other channel would end in a failure.
    fs::remove(resolveRecordPath(record->dataFile));
    chart.setChannel(1);
    EXPECT_EQ(chart.channel(), 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no new load";
    ASSERT_NE(chart.shownPoints(), nullptr);
    EXPECT_DOUBLE_EQ(minY(*chart.shownPoints()), -1999.0) << "the second channel holds the negated frames";
    EXPECT_EQ(chart.shownPoints()->size(), 2000u) << "a range of few frames is not reduced";
}

TEST_F(RecordWaveformChartTest, OnlyTheNewestRangeLoadAppliesItsPoints)
{
    // 3 s at 48 kHz: three blocks; the budget 0 reads one block per step.
    auto record = makeRecord("moves.wav", 48000, 48000 * 8, 1);
    StepScheduler scheduler;
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(0.0, 3.0));
    // Takes effect for the first load too, as none of its steps has run yet.
    chart.setStepBudget(std::chrono::microseconds(0));
    QSignalSpy finished(&chart, &RecordWaveformChart::loadFinished);
    scheduler.runAll();
    ASSERT_EQ(finished.count(), 1);

    struct Case {
        const char* name;
        int stepsBeforeMove; // steps of the first move's load before the second move
    };
    for (const Case& c : {Case{"superseded before it starts", 0}, Case{"superseded after opening", 1},
                          Case{"superseded between two blocks", 2}}) {
        SCOPED_TRACE(c.name);
        // The cases share one chart, so the count has to start from zero in each.
        finished.clear();
        chart.setRange(1.0, 4.0);
        for (int i = 0; i < c.stepsBeforeMove; ++i)
            scheduler.runOne();
        // Replaces the range while the first move's load is not started, under way, or between
        // blocks, depending on the case. Whatever is left of that load still runs in runAll below.
        chart.setRange(5.0, 5.5);
        scheduler.runAll();
        EXPECT_EQ(finished.count(), 1) << "the first move applies nothing";
        ASSERT_NE(chart.shownPoints(), nullptr);
        const auto& points = *chart.shownPoints();
        // The second window: 24000 frames from frame 240000 (240000 % 30000 = 0).
        EXPECT_NEAR(points.back().x, 23999.0 / 48000.0, 1e-9);
        EXPECT_DOUBLE_EQ(points.front().y, 0.0);
        EXPECT_DOUBLE_EQ(points.back().y, 23999.0);
        EXPECT_FALSE(chart.loading());
    }
}

TEST_F(RecordWaveformChartTest, AnOlderLoadThatEndsAfterANewerOneNeverReplacesItsPoints)
{
    auto record = makeRecord("order.wav", 48000, 48000 * 6, 1);
    StepScheduler scheduler;
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(0.0, 0.5));
    chart.setStepBudget(std::chrono::microseconds(0));
    scheduler.runAll();
    // A long range, then a short one that finishes first; the long one's later steps must discard.
    chart.setRange(0.0, 5.0);
    // Leaves the 5 s load begun but unfinished when the short range arrives.
    scheduler.runOne();
    chart.setRange(2.0, 2.1);
    scheduler.runAll();
    ASSERT_NE(chart.shownPoints(), nullptr);
    // 0.1 s at 48 kHz are 4800 frames, so the last point is frame 4799 of the range; the long
    // range would end near 5 s.
    EXPECT_NEAR(chart.shownPoints()->back().x, 4799.0 / 48000.0, 1e-9);
    EXPECT_DOUBLE_EQ(chart.viewStart(), 2.0);
}

TEST_F(RecordWaveformChartTest, ALoadWhoseChartClosedStopsAtItsNextStep)
{
    auto record = makeRecord("closed.wav", 48000, 48000 * 4, 1);
    StepScheduler scheduler;
    auto chart = std::make_unique<RecordWaveformChart>(scheduler, texts, record, detailSetup(0.0, 3.0));
    chart->setStepBudget(std::chrono::microseconds(0));
    scheduler.runOne();        // open and the first block
    chart->setRange(1.0, 2.0); // an older load still queued besides the newest
    // Destroys the chart before the scheduler it refers to, possibly with steps of its loads still
    // queued.
    chart.reset();
    // A scheduler that still runs what was queued reaches no chart (the sanitizer run would see one).
    EXPECT_GE(scheduler.runAll(), 0);
    EXPECT_TRUE(scheduler.queue.empty());
}

TEST_F(RecordWaveformChartTest, AFileThatDoesNotOpenOrABackwardRangeEndsInTheFailureText)
{
    struct Case {
        const char* name;
        std::string dataFile;
        double start;
        double end;
        bool message; // an error text in the snack bar besides the failure text
        const char* cause;
    };
    auto record = makeRecord("good.wav", 8000, 8000, 1);
    fs::create_directories(recordsFolder());
    {
        std::FILE* f = std::fopen(resolveRecordPath("notwav.wav").c_str(), "wb");
        std::fputs("this is no RIFF file", f);
        std::fclose(f);
    }
    {
        std::ifstream in(resolveRecordPath("good.wav"), std::ios::binary);
        // The RIFF header takes 12 bytes and the chunk's own header 8, which leaves 10 bytes of a
        // format body that needs at least 16.
        std::string bytes(30, '\0'); // cut inside the format chunk
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a chart opens the file.
        std::ofstream(resolveRecordPath("cut.wav"), std::ios::binary).write(bytes.data(), in.gcount());
    }
    for (const Case& c :
         {Case{"missing file", "gone.wav", 0.0, 1.0, false, "文件不存在"},
          Case{"not a WAV file", "notwav.wav", 0.0, 1.0, false, "不是WAV文件（没有RIFF/WAVE文件头）"},
          Case{"cut file", "cut.wav", 0.0, 1.0, false, "文件比其文件头所述的短"},
          Case{"range ends before it starts", "good.wav", 0.8, 0.2, true, "范围的终点在起点之前：0.8 -- 0.2"}}) {
        SCOPED_TRACE(c.name);
        // Each case points its own copy at another file; the shared record stays on good.wav for
        // the check after the loop.
        auto copy = std::make_shared<RecordInfo>(*record);
        copy->dataFile = c.dataFile;
        ManualScheduler scheduler;
        testing::RecordingMessages messages;
        RecordWaveformChart chart(scheduler, AppLocalizations::chinese(), copy, detailSetup(c.start, c.end));
        // Has to be in place before the load runs, because the backward range reports its text
        // there during runDue.
        chart.setContext(&messages);
        scheduler.runDue();
        // loaded() tells that the load has ended, not that it succeeded; loadFailed() tells the
        // two apart.
        EXPECT_TRUE(chart.loaded());
        EXPECT_TRUE(chart.loadFailed());
        EXPECT_EQ(chart.statusText().toStdString(), std::string("加载数据文件失败！\n") + c.cause);
        ASSERT_EQ(messages.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages.shown[0], c.cause);
        }
    }
    // A good range afterwards replaces the failure.
    ManualScheduler scheduler;
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(0.8, 0.2));
    scheduler.runDue();
    ASSERT_TRUE(chart.loadFailed());
    // The range is valid and lies within the 1 s file, so the chart recovers without being built
    // anew.
    chart.setRange(0.2, 0.8);
    scheduler.runDue();
    EXPECT_FALSE(chart.loadFailed());
    EXPECT_TRUE(chart.statusText().isEmpty());
}

TEST_F(RecordWaveformChartTest, StripBandsFollowTheSelectionTheMarksAndTheWindow)
{
    // A 100 s record: marks are 100 / 250 = 0.4 s wide.
    auto record = makeRecord("strip.wav", 1000, 100'000, 1);
    record->segments = {RecordSegment{"Seg 1", 10.0, 10000}, RecordSegment{"Seg 2", 50.0, 50000}};
    const ChartColor yellow{255, 235, 59};
    const ChartColor blue{33, 150, 243};
    const ChartColor red{244, 67, 54};
    ManualScheduler scheduler;

    struct Case {
        const char* name;
        double a;
        double b;
        WaveformBand selection;
    };
    RecordWaveformSetup overview;
    overview.viewStart = 0.0;
    // A negative end stands for the end of the record, here 100 s.
    overview.viewEnd = -1.0;
    RecordWaveformChart chart(scheduler, texts, record, overview);
    scheduler.runDue();
    chart.setWindow(20.0, 30.0);
    for (const Case& c :
         {Case{"neither A nor B", -1.0, -1.0, {0.0, 100.0, yellow}}, Case{"only A", 40.0, -1.0, {40.0, 100.0, yellow}},
          Case{"only B", -1.0, 60.0, {0.0, 60.0, yellow}}, Case{"A and B", 40.0, 60.0, {40.0, 60.0, yellow}}}) {
        SCOPED_TRACE(c.name);
        // -1 means not set: without A the band starts at 0, without B it ends with the record at
        // 100 s. With neither, it covers the whole strip.
        chart.setSelection(c.a, c.b);
        const auto bands = chart.bands();
        // One selection band, one window band and two marks, in the order in which they are drawn.
        ASSERT_EQ(bands.size(), 4u);
        EXPECT_EQ(bands[0], c.selection);
        EXPECT_EQ(bands[1], (WaveformBand{20.0, 30.0, red}));
        // The marks come last, drawn over the window band.
        EXPECT_EQ(bands[2].color, blue);
        EXPECT_DOUBLE_EQ(bands[2].from, 10.0);
        EXPECT_DOUBLE_EQ(bands[2].to, 10.4);
        EXPECT_DOUBLE_EQ(bands[3].from, 50.0);
    }

    // The playback strip: the window band alone, placed from the range start.
    RecordWaveformSetup strip;
    strip.viewStart = 12.0;
    strip.viewEnd = 40.0;
    // Turns off the selection band as well as the marks, which is why the selection set below
    // leaves no band behind.
    strip.showMarks = false;
    RecordWaveformChart bar(scheduler, texts, record, strip);
    scheduler.runDue();
    bar.setSelection(40.0, 60.0);
    bar.setWindow(12.0, 12.125);
    const auto bands = bar.bands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].color, red);
    // Band times are relative to the strip's start: 12.0 - 12.0 = 0 and 12.125 - 12.0 = 0.125.
    EXPECT_DOUBLE_EQ(bands[0].from, 0.0);
    EXPECT_DOUBLE_EQ(bands[0].to, 0.125);
    // A strip's range change moves the view only: nothing is read again.
    bar.setRange(12.0, 30.0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_DOUBLE_EQ(bar.viewEnd(), 30.0);
    ASSERT_NE(bar.shownPoints(), nullptr);
    // The first load read 12 to 40 s, 28000 frames at 1000 Hz, whose last one lies at 27.999 s. A
    // new load for 12 to 30 s would end at 17.999 s.
    EXPECT_NEAR(bar.shownPoints()->back().x, 27.999, 1e-9) << "the points read first stay";
}

// The least width is two pixels, 12 s at 6 s a pixel, and a band grows to the right from its
// start. Where that would cross the strip's end, the band is moved back: 3599.5 + 12 passes 3600,
// so it becomes 3588 to 3600. One that starts beyond the end is not moved, and with 0 s a pixel
// the least width is 0 and the band stays as it is.
TEST(VisibleBand, ANarrowBandGrowsToTwoPixelsInsideTheStrip)
{
    const ChartColor red{244, 67, 54};
    struct Case {
        const char* name;
        WaveformBand band;
        double secondsPerPixel;
        WaveformBand expected;
    };
    // A 1-hour strip 600 pixels wide: 6 s a pixel, a 1 s window is a sixth of one.
    const Case cases[] = {
        {"a window of 1 s", {100.0, 101.0, red}, 6.0, {100.0, 112.0, red}},
        {"wide enough already", {100.0, 200.0, red}, 6.0, {100.0, 200.0, red}},
        {"at the strip's end", {3599.5, 3600.0, red}, 6.0, {3588.0, 3600.0, red}},
        {"past the end stays where it is", {3700.0, 3701.0, red}, 6.0, {3700.0, 3712.0, red}},
        {"a zero-width mark", {50.0, 50.0, red}, 0.5, {50.0, 51.0, red}},
        {"no width known", {50.0, 50.0, red}, 0.0, {50.0, 50.0, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveformBand shown = visibleBand(c.band, c.secondsPerPixel, 3600.0);
        EXPECT_DOUBLE_EQ(shown.from, c.expected.from);
        EXPECT_DOUBLE_EQ(shown.to, c.expected.to);
    }
}

TEST_F(RecordWaveformChartTest, AnHourLongOverviewDrawsTheWindowAndAMarkUnderItVisibly)
{
    // The file is short; the record's times say one hour, which is what the overview spans.
    auto record = makeRecord("hour.wav", 100, 1000, 1);
    // makeRecord gave the record the 10 s of its 1000 frames; the times are overridden here to
    // last 3600 s.
    record->stop = record->start;
    record->stop.hour += 1;
    record->segments = {RecordSegment{"Seg 1", 100.2, 10020}};
    ManualScheduler scheduler;
    RecordWaveformSetup overview;
    overview.viewStart = 0.0;
    overview.viewEnd = -1.0;
    RecordWaveformChart chart(scheduler, texts, record, overview);
    // About 6 s a pixel, so the 1 s window would cover a sixth of a pixel if it were not widened.
    chart.resize(600, 60);
    chart.show();
    scheduler.runDue();
    ASSERT_TRUE(chart.loaded());
    chart.setWindow(100.0, 101.0);
    // Lays the plot out at its new size; the pixel positions read below depend on it.
    chart.plot()->replot();
    auto* plot = chart.plot();
    std::vector<std::pair<double, QColor>> drawn; // pixel width, colour, in drawing order
    // Collects the rectangles only and passes over items of other kinds. With no selection set,
    // the first is the selection band over the whole strip, then come the window and the mark.
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* rect = qobject_cast<QCPItemRect*>(plot->item(i)))
            drawn.push_back({rect->bottomRight->pixelPosition().x() - rect->topLeft->pixelPosition().x(),
                             rect->brush().color()});
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].second, QColor(244, 67, 54));
    // The tolerance takes up rounding in the conversion from time to pixels.
    EXPECT_GE(drawn[1].first, 2.0 - 1e-9) << "the window band";
    EXPECT_EQ(drawn[2].second, QColor(33, 150, 243)) << "the mark is drawn last, over the window";
    EXPECT_GE(drawn[2].first, 2.0 - 1e-9);
}

TEST_F(RecordWaveformChartTest, TheDetailValueLabelsFitTheirBandWithTheirSign)
{
    // A 24-bit record of one count per unit reads its counts: a ramp from -7.5e+06 up to +7.5e+06.
    auto record = makeRecord("wide.wav", 1000, 10, 1, false);
    {
        WavRecordWriter writer;
        writer.channels = 1;
        writer.sampleRate = 1000;
        writer.bitsPerSample = 24;
        writer.calibrations = std::vector<TransducerLink>{{1.0, "", "V", nullptr}};
        writer.createWav(resolveRecordPath("wide24.wav"));
        // 1001 samples in steps of 15000; the ends at 7.5 million stay within the 24-bit limit of
        // 8388607.
        std::vector<std::int32_t> samples;
        for (int i = 0; i <= 1000; ++i)
            samples.push_back(-7'500'000 + i * 15'000);
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
        writer.finishWav();
    }
    // Turns the record from the 10-frame file to the 24-bit one; the format has to change with it,
    // while the rate of 1000 Hz is the same.
    record->dataFile = "wide24.wav";
    record->format = SampleFormat::PCM24;
    ManualScheduler scheduler;
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(0.0, 1.0));
    chart.resize(800, 200);
    chart.show();
    scheduler.runDue();
    ASSERT_TRUE(chart.loaded());
    ASSERT_FALSE(chart.loadFailed());
    chart.plot()->replot();
    QCPAxis* axis = chart.plot()->yAxis;
    // Makes sure the axis reaches into the negative millions, where %g switches to the exponent
    // form, as in -5e+06.
    ASSERT_LT(axis->range().lower, -1e6);
    const QFontMetrics metrics(axis->tickLabelFont());
    int widest = 0;
    // Shows that the loop met at least one negative label; without it, the check on their form
    // could pass by never running.
    bool negative = false;
    for (const QString& label : axis->tickVectorLabels()) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
        if (label.startsWith(QLatin1Char('-'))) {
            negative = true;
            EXPECT_TRUE(label.contains(QStringLiteral("e+06"))) << label.toStdString() << ": printf %g";
        }
    }
    EXPECT_TRUE(negative);
    // The left margin has to hold the widest label, sign and exponent included, plus the gap to
    // the axis, and must not fall below 56 pixels even when the labels are short.
    EXPECT_GE(chart.plot()->axisRect()->margins().left(), widest + axis->tickLabelPadding());
    EXPECT_GE(chart.plot()->axisRect()->margins().left(), 56);
}

TEST_F(RecordWaveformChartTest, TheDetailTooltipShowsTheTouchedValue)
{
    auto record = makeRecord("tip.wav", 100, 200, 1);
    ManualScheduler scheduler;
    RecordWaveformChart chart(scheduler, texts, record, detailSetup(0.0, 2.0));
    chart.resize(800, 300);
    chart.show();
    scheduler.runDue();
    ASSERT_TRUE(chart.loaded());
    // coordToPixel needs the final axis ranges and plot size, so the replot comes before it.
    chart.plot()->replot();
    auto* plot = chart.plot();
    // Frame 150 holds 150: the point at 1.5 s.
    const QPointF at(plot->xAxis->coordToPixel(1.5), plot->yAxis->coordToPixel(150.0));
    // No button is held, so the chart sees a hover rather than a drag.
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the tooltip can be read on the next line without running an
    // event loop.
    QApplication::sendEvent(plot, &move);
    EXPECT_EQ(chart.tooltipText().toStdString(), "150");
}

} // namespace
} // namespace sonvarex::ui
