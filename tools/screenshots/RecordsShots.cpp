// The records list, the record review and its dialogs, over records written from the simulated accelerometer's
// signal.
#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShotSupport.h"
#include "app/DefaultScreenFactory.h"
#include "app/RootApp.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "screens/records/RecordReviewPage.h"
#include "screens/records/RecordsListPage.h"
#include "simulated/SignalSource.h"
#include "ui/PageNavigator.h"

namespace sonvarex::shots {

namespace {

namespace fs = std::filesystem;

// The accelerometer's two inputs as the simulated set plays them, with a little noise, in m/s².
const std::vector<InputSignal> accelerometerInputs{
    {{SignalComponent::Kind::sine, 9.81, 159.2, 0.0}, {SignalComponent::Kind::noise, 0, 0, 0, 0.4, 7}},
    {{SignalComponent::Kind::sine, 4.905, 80.0, 0.0}, {SignalComponent::Kind::noise, 0, 0, 0, 0.3, 11}},
};
constexpr int shotRate = 48000;
constexpr std::int64_t countsPerUnit = 400000; // 9.81 m/s² stays well inside 24 bits

// A microphone's record reads in Pa: the same signal makes a loud machine of about 111 dB.
RecordInfoPtr writeRecord(RecordStore& store, const std::string& name, double seconds, const LocalDateTime& start,
                          const std::string& unit = "m/s²", const std::string& sensor = "Vudorarov VA3100")
{
    const fs::path folder = recordsFolder();
    fs::create_directories(folder);
    const std::int64_t frames = static_cast<std::int64_t>(seconds * shotRate);
    WavRecordWriter writer;
    writer.name = name;
    writer.sensorName = sensor;
    writer.sensorId = "sim-accelerometer-240517";
    writer.channels = 2;
    writer.sampleRate = shotRate;
    writer.bitsPerSample = 24;
    writer.startTime = start;
    // As for a recording without a transducer: counts per unit, which the readers divide by.
    const std::vector<TransducerLink> links(2, TransducerLink{double(countsPerUnit), "", unit, nullptr});
    writer.calibrations = links;
    writer.createWav(folder / (name + ".wav"));
    std::vector<SignalGenerator> inputs;
    for (const InputSignal& signal : accelerometerInputs)
        inputs.emplace_back(signal, shotRate);
    const std::int64_t block = 4800;
    std::vector<double> values(block);
    std::vector<std::int32_t> samples(block * 2);
    for (std::int64_t done = 0; done < frames; done += block) {
        for (std::size_t c = 0; c < inputs.size(); ++c) {
            inputs[c].generate(block, values.data());
            for (std::int64_t i = 0; i < block; ++i)
                samples[static_cast<std::size_t>(2 * i + c)] =
                    static_cast<std::int32_t>(values[static_cast<std::size_t>(i)] * countsPerUnit);
        }
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
    }
    writer.endTime = addMilliseconds(start, frames * 1000 / shotRate);
    writer.finishWav();

    auto record = std::make_shared<RecordInfo>();
    std::vector<DigitalSensitivity> sensitivities(2, DigitalSensitivity{countsPerUnit, 1.0, unit, nullptr});
    initRecordInfo(*record, name, start, *writer.endTime, name + ".wav", writer.sensorName, writer.sensorId, shotRate,
                   2, SampleFormat::PCM24, sensitivities, links, {});
    store.addRecord(record);
    return record;
}

// A WAV file of another tool with the given format tag and width: what an import refuses, with its reason.
void writeForeignWav(const fs::path& path, int tag, int bits, int blockAlign)
{
    const auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string fmt;
    le(fmt, static_cast<std::uint32_t>(tag), 2);
    le(fmt, 1, 2);
    le(fmt, 8000, 4);
    le(fmt, static_cast<std::uint32_t>(8000 * blockAlign), 4);
    le(fmt, static_cast<std::uint32_t>(blockAlign), 2);
    le(fmt, static_cast<std::uint32_t>(bits), 2);
    std::string body = "WAVEfmt ";
    le(body, static_cast<std::uint32_t>(fmt.size()), 4);
    body += fmt + "data";
    le(body, 16, 4);
    body += std::string(16, '\x01');
    std::string file = "RIFF";
    le(file, static_cast<std::uint32_t>(body.size()), 4);
    std::ofstream(path, std::ios::binary) << file + body;
}

} // namespace

void recordsShots(ShotContext& context)
{
    ui::PageNavigator& navigator = context.window.navigator();
    RecordStore& store = context.window.session().recordStore;
    // Once per run: the data folder is shared by every language and orientation.
    const auto& all = store.allRecords();
    if (std::none_of(all.begin(), all.end(), [](const RecordInfoPtr& r) { return r->name == "Bearing 3 east"; })) {
        writeRecord(store, "Compressor hall", 8.0, LocalDateTime{2026, 12, 13, 14, 2, 40}, "Pa", "Sound meter M2");
        writeRecord(store, "Gearbox run-up", 6.0, LocalDateTime{2026, 12, 14, 9, 41, 5});
        const RecordInfoPtr run = writeRecord(store, "Bearing 3 east", 12.0, LocalDateTime{2026, 12, 16, 10, 15, 30});
        run->segments = {{"Seg 1", 2.0, 2 * shotRate}, {"Seg 2", 5.0, 5 * shotRate}, {"Seg 3", 9.0, 9 * shotRate}};
        run->nextSeg = 4;
        store.saveRecords();
    }
    // A and B live only as long as the record object: each window's session reads the records again.
    for (const RecordInfoPtr& record : store.allRecords())
        if (record->name == "Bearing 3 east" && record->segments.size() == 3) {
            record->markA = record->segments[0];
            record->markB = record->segments[2];
        }

    const auto factoryHeld = ui::defaultScreenFactory(context.services);
    const ui::ScreenFactory& factory = *factoryHeld;
    auto* list = dynamic_cast<ui::RecordsListPage*>(factory.recordsListPage(store));
    if (!list) {
        ++context.failures;
        return;
    }
    navigator.push(list);
    settle();
    context.grab("records");

    // The progress dialog over copies of a record picked from outside the data folder: enough of them that it
    // is still open when the picture is taken.
    const fs::path outsideFolder = recordsFolder().parent_path().parent_path();
    std::error_code ignored;
    QStringList copies;
    for (int i = 1; i <= 40; ++i) {
        const fs::path outside = outsideFolder / ("Imported-" + std::to_string(i) + ".wav");
        fs::copy_file(recordsFolder() / "Gearbox run-up.wav", outside, fs::copy_options::overwrite_existing, ignored);
        copies.push_back(QString::fromStdString(outside.string()));
    }
    list->pickWavFiles = [copies](QWidget*) { return copies; };
    context.grabWithDialog("records-import", [&] { list->pickAndImportWavFiles(); });
    settle(300);
    // Every language and orientation shows the same list.
    for (const RecordInfoPtr& record : std::vector<RecordInfoPtr>(store.allRecords()))
        if (record->dataFile.rfind("Imported", 0) == 0) {
            fs::remove(resolveRecordPath(record->dataFile), ignored);
            store.removeRecord(record);
        }
    list->search(QString());

    // Files the import refuses, each named with its reason in the summary after the progress dialog.
    const fs::path picked = recordsFolder().parent_path().parent_path();
    writeForeignWav(picked / "spectrum-float.wav", 3, 32, 4);
    writeForeignWav(picked / "phone-ulaw.wav", 7, 8, 1);
    writeForeignWav(picked / "logger-12bit.wav", 1, 12, 2);
    list->pickWavFiles = [picked](QWidget*) {
        QStringList files;
        for (const char* name : {"spectrum-float.wav", "phone-ulaw.wav", "logger-12bit.wav"})
            files.push_back(QString::fromStdString((picked / name).string()));
        return files;
    };
    context.grabWithDialog("records-import-refused", [&] { list->pickAndImportWavFiles(); }, true,
                           QStringLiteral("importSummary"));
    settle(300);

    int index = 0;
    for (int i = 0; i < list->cardCount(); ++i)
        if (list->state().recordAt(i)->name == "Bearing 3 east")
            index = i;
    list->openRecord(index);
    settle(400);
    auto* review = dynamic_cast<ui::RecordReviewPage*>(navigator.top());
    if (!review) {
        ++context.failures;
        navigator.back();
        return;
    }
    review->setPosition(4.0);
    review->setPageSize(3.0);
    settle(400);
    context.grab("record-review");

    context.grabWithDialog("record-mark-name", [&] { review->addMark(); });
    context.grabWithDialog("record-mark-delete", [&] { review->onMarkMenuSelected(1, 2); });
    context.grabWithDialog("record-analysis", [&] { review->chooseAnalysisMode(); });
    context.grabWithDialog("record-extract", [&] { review->extractRecordRange(); });
    context.grabWithDialog("record-rename", [&] { review->renameReviewedRecord(); });
    context.grabWithDialog("record-export", [&] { review->exportRecord(); });
    settle(100);
    context.grabWithDialog("record-delete", [&] { review->deleteRecord(); });
    context.grabWithDialog("record-details", [&] { review->showRecordDetails(); });
    review->selectView(ui::ReviewView::spectrogram);
    settle(400);
    context.grab("record-spectrogram");
    review->selectView(ui::ReviewView::waveform);
    navigator.back();
    settle(200);

    // A microphone's record: its details carry the sound levels, computed under a progress first.
    for (int i = 0; i < list->cardCount(); ++i)
        if (list->state().recordAt(i)->name == "Compressor hall")
            index = i;
    list->openRecord(index);
    settle(400);
    if (auto* sound = dynamic_cast<ui::RecordReviewPage*>(navigator.top());
        sound && sound->title() == QStringLiteral("Compressor hall")) {
        context.grabWithDialog(
            "record-details-sound", [&] { sound->showRecordDetails(); }, true, QStringLiteral("recordDetails"));
        navigator.back();
    } else {
        ++context.failures;
    }
    navigator.back();
    settle();
}

} // namespace sonvarex::shots
