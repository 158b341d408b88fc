// What the user waits for after pressing "Spectrogram" on a record's review page, as a whole process offscreen:
// the job over the whole record under the progress dialog, driven by the one job driver as the page drives it,
// and the chart coloured and painted, timed from the press to the painted chart and printed; and what the
// process holds at most.
//   sonvarex_spectrogram_draw_run run IN.wav [LINES]   (a record made by "sonvarex_spectrogram_run make")
//   sonvarex_spectrogram_draw_run idle                 the chart laid out, nothing computed
#include <QApplication>
#include <QPixmap>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charts/SpectrogramChart.h"
#include "engine/ManualScheduler.h"
#include "engine/analysis/FftAnalyzer.h"
#include "engine/record/RecordSpectrogramJob.h"
#include "forms/SteppedJobRun.h"
#include "storage/PreferencesStore.h"
#include "support/ExportBenchRecord.h"
#include "ui/Theme.h"

using namespace sonvarex;
using namespace sonvarex::ui;

namespace {

// The page the dialog works for: English, its messages to the console.
class QuietPage : public QWidget, public UiContext {
public:
    const AppLocalizations& localizations() const override { return AppLocalizations::english(); }
    void showSnackBar(std::string_view text, std::chrono::milliseconds) override
    {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bool idle = argc == 2 && std::strcmp(argv[1], "idle") == 0;
    if (!idle && !((argc == 3 || argc == 4) && std::strcmp(argv[1], "run") == 0)) {
        std::fprintf(stderr, "usage: %s run IN.wav [LINES] | idle\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    applyTheme(app);
    ManualScheduler scheduler;
    // The review page's spectrogram box on a 1280-pixel-wide window: two lanes.
    QuietPage page;
    page.resize(1280, 1040);
    page.show();
    SpectrogramChart chart(scheduler, AppLocalizations::english(), &page);
    chart.resize(1240, 1000);
    chart.show();
    QApplication::processEvents();
    chart.grab();
    if (idle)
        return 0;

    AnalysisSettings settings;
    if (argc == 4)
        settings.lines = std::atoi(argv[3]);
    PreferencesStore preferences;
    const RecordInfo record = bench::ExportBenchRecord::info(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    // The rows as the review plans them: a lane's height less its caption.
    const int rowsPerLane = std::max(8, chart.pixelRows() / 2 - 24);
    const SpectrogramRows rows =
        spectrumViewRows(preferences.fftAxisX, record.freq, fftFrameLength(settings.lines, record.freq), rowsPerLane);
    RecordSpectrogramJob job(chart.pixelColumns(), rows);
    bool started = false;
    runSteppedJob(&page, page, "Spectrogram", "Computing the spectrogram...", job, [&] {
        started = job.start(argv[2], record, settings, preferences);
        return true;
    });
    if (!started || job.status != SpectrogramJobStatus::Done) {
        std::fprintf(stderr, "the spectrogram failed: %s\n", job.message.c_str());
        return 1;
    }
    const auto computed = std::chrono::steady_clock::now();
    chart.setRecord(job.result(), rows, {0, 1}, {"Input 1", "Input 2"}, "Spectrogram (Hz)", "dB");
    chart.grab();
    const auto drawn = std::chrono::steady_clock::now();
    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf("%d columns x %d rows x 2 inputs: job %.3f s, drawing %.3f s, press to drawn %.3f s\n",
                job.result().columns, job.result().rows, seconds(start, computed), seconds(computed, drawn),
                seconds(start, drawn));
    return 0;
}
