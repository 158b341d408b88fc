// The sensors, sensor and transducer editors, calibration results and triggers.
#include "ShotSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>

#include "app/DefaultScreenFactory.h"
#include "app/RootApp.h"
#include "forms/TappableRow.h"
#include "forms/ValueSelectors.h"
#include "screens/home/HomePage.h"
#include "screens/sensors/CalibrationResultPage.h"
#include "screens/sensors/SensorEditPage.h"
#include "screens/sensors/SensorsPage.h"
#include "screens/sensors/TransducerEditPage.h"
#include "screens/triggers/TriggerPages.h"
#include "storage/DataFolder.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::shots {

namespace {

using namespace sonvarex::ui;

// The time and the two points are fixed, so the result pages look the same from run to run;
// callers choose only the origin and the reference unit. Each call makes a new record, so the
// transducer and the accelerometer input don't share one.
CalibrationRecordPtr shotCalibration(SensitivityValue origin, std::string refUnit)
{
    auto record = std::make_shared<CalibrationRecord>();
    record->time = LocalDateTime{2026, 3, 5, 10, 30, 0};
    record->origin = std::move(origin);
    record->refUnit = std::move(refUnit);
    record->points = {{159.2, 9.79, 9.80665}, {1000.0, 9.91, 9.80665}};
    return record;
}

// Stores, once per run, the simulated accelerometer with a calibrated input, a conditioner and a transducer.
void storeCatalogue(AppSession& session, const SensorPtr& current)
{
    SensorStore& sensors = session.sensorStore;
    // A stored conditioner marks the catalogue as complete. It is saved last, at the end of this
    // function, so a second call returns here before adding another transducer.
    for (const auto& stored : sensors.getSensors())
        if (stored->deviceType == DeviceType::Conditioner)
            return;
    TransducerStore& transducers = *session.transducerStore;
    auto transducer = std::make_shared<Transducer>();
    transducer->manu = "Acme";
    transducer->model = "AT-100";
    transducer->sn = "5521";
    transducer->mark = "X";
    transducer->sensitivity = 100.0;
    transducer->input = "mV";
    transducer->measure = "m/s^2";
    transducer->calibrate = shotCalibration({100.0, "mV", "m/s^2"}, "m/s^2");
    transducers.addTransducer(transducer);

    if (current) {
        // The calibration goes into a local Sensor filled from current, and that copy is what gets
        // saved. Without a connected sensor the block is skipped and only the transducer and
        // conditioner are stored.
        Sensor accelerometer;
        resetSensor(accelerometer);
        copySensor(accelerometer, *current);
        // The calibration shots may have stored it already: update that entry rather than list it twice.
        accelerometer.databaseId = 0;
        // Both the key and the device type must match. With several matches the last one's id is
        // kept; with none the id stays 0.
        for (const auto& stored : sensors.getSensors())
            if (sensorKey(*stored) == sensorKey(*current) && stored->deviceType == current->deviceType)
                accelerometer.databaseId = stored->databaseId;
        if (!accelerometer.inputs.empty()) {
            auto& own = accelerometer.inputs[0].sensitivity.vudorarov;
            // The origin is counts per unit, divided as double so that no fraction is lost. With
            // the conditioner's figures below, 8388607 / 5000.0 would give about 1677.72.
            own.calibrate = shotCalibration({static_cast<double>(own.count) / own.value, "", own.unit}, own.unit);
        }
        sensors.saveSensor(accelerometer);
    }

    Sensor conditioner;
    conditioner.manufacture = "Acme";
    conditioner.product = "SC-2";
    conditioner.sn = "1001";
    conditioner.deviceType = DeviceType::Conditioner;
    // Both inputs get an empty TransducerLink, so the first one's link can be filled in after the
    // loop.
    for (int i = 0; i < 2; ++i) {
        InputChannel input;
        input.sensitivity.vudorarov = DigitalSensitivity{8388607, 5000.0, "mV", nullptr};
        input.sensitivity.transducer = TransducerLink{};
        conditioner.inputs.push_back(input);
    }
    // Only the first input is linked, and it must be before the save. sensorPages later opens the
    // transducer calibration of input 0, which relies on this link.
    conditioner.inputs[0].sensitivity.transducer->transducer = transducer;
    sensors.saveSensor(conditioner);
}

// The tap on the form row labelled text.
std::function<void()> tapSetupRow(QWidget* page, const QString& text)
{
    // The search runs when the returned function is called, not here. The text is copied but the
    // page is a plain pointer, so the page must still exist at that moment.
    return [page, text] {
        // The label text must match exactly and the label must sit directly inside a TappableRow;
        // other labels with the same text are passed over. The first fitting row is activated and
        // ends the search. Without one, nothing happens.
        for (auto* label : page->findChildren<QLabel*>())
            if (label->text() == text)
                if (auto* row = qobject_cast<TappableRow*>(label->parentWidget())) {
                    row->activate();
                    return;
                }
    };
}

// A save that cannot write says why: sensors.json is a folder for the moment, and the edit is dropped after.
void grabFailedSave(ShotContext& context, SensorEditPage* editor)
{
    namespace fs = std::filesystem;
    const fs::path file = dataFilePath("sensors.json");
    // The path is copied first because concat changes it in place. The suffix goes after the whole
    // name, giving sensors.json.shot in the same folder, so the rename stays within one file
    // system.
    const fs::path aside = fs::path(file).concat(".shot");
    std::error_code ec;
    fs::rename(file, aside, ec);
    // create_directory also returns false when the folder already exists, so that counts as a
    // failure just like a reported error, and the picture is not taken.
    if (ec || !fs::create_directory(file, ec)) {
        ++context.failures;
        return;
    }
    // The first line edit found in the editor is taken as the name field. If there is none, type
    // does nothing.
    auto* name = editor->findChild<QLineEdit*>();
    const QString original = name ? name->text() : QString();
    const auto type = [name](const QString& text) {
        if (!name)
            return;
        name->setText(text);
        // setText does not emit textEdited, which Qt keeps for changes made by the user, so it is
        // emitted by hand for slots that listen for typing.
        emit name->textEdited(text);
    };
    type(original + QStringLiteral(" 2"));
    editor->save();
    settle();
    context.grab("sensor-edit-save-failed");
    // The folder has to go before the file can take its name back, and both must happen before the
    // second save, which would otherwise fail like the first.
    fs::remove(file, ec);
    fs::rename(aside, file, ec);
    // The name as it was, stored again, so that leaving asks nothing and the later pages show it.
    type(original);
    editor->save();
    // Its "saved" message belongs to no shot.
    if (auto* message = editor->window()->findChild<QLabel*>(QStringLiteral("snackBar")))
        message->hide();
    settle(50);
}

// The sensors page stays open underneath while each block opens an editor above it, takes its
// pictures and returns to it. A block that left its editor open would make the next one start from
// the wrong page.
void sensorPages(ShotContext& context, PageNavigator& navigator, HomePage& home)
{
    AppSession& session = context.window.session();
    storeCatalogue(session, home.deviceMonitor().current);
    // Held in a local so that the factory reference below stays valid until the function ends.
    const auto factoryHeld = defaultScreenFactory(context.services);
    const ScreenFactory& factory = *factoryHeld;

    auto* sensors = new SensorsPage(session.sensorStore, session.transducerStore, factory.sensorEditPage);
    navigator.push(sensors);
    settle();
    context.grab("sensors");

    SensorPtr accelerometer;
    SensorPtr conditioner;
    // The conditional picks which of the two pointers receives the sensor. Everything that isn't a
    // conditioner counts as the accelerometer, and the last sensor of each kind wins. A pointer
    // left null skips its block below.
    for (const auto& sensor : sensors->state().sensors())
        (sensor->deviceType == DeviceType::Conditioner ? conditioner : accelerometer) = sensor;

    if (accelerometer) {
        // The sensor as the header opens it: with its device information, so "Reset to Default" shows.
        if (const SensorPtr& current = home.deviceMonitor().current)
            accelerometer->device = current->device;
        sensors->openSensorEditor(accelerometer);
        settle();
        context.grab("sensor-edit");
        if (auto* editor = qobject_cast<SensorEditPage*>(navigator.top())) {
            editor->openInputCalibration(0);
            settle();
            context.grab("calibration-result-input");
            // back() is called only if the result page really opened; otherwise it would leave the
            // editor, which grabFailedSave still needs on screen.
            if (auto* result = qobject_cast<CalibrationResultPage*>(navigator.top())) {
                context.grabWithDialog("calibration-result-delete-question", [result] { result->confirmDelete(); });
                navigator.back();
                settle(50);
            }
            grabFailedSave(context, editor);
        }
        navigator.back();
        settle(50);
    }

    if (conditioner) {
        sensors->openSensorEditor(conditioner);
        settle();
        context.grab("sensor-edit-conditioner");
        if (auto* editor = qobject_cast<SensorEditPage*>(navigator.top())) {
            if (auto* tile = editor->findChild<ValuePickerTile*>(QStringLiteral("transducerTile2")))
                context.grabWithDialog("sensor-edit-transducer-choice", [tile] { tile->activate(); });
            editor->openTransducerCalibration(0);
            settle();
            context.grab("calibration-result-transducer");
            if (qobject_cast<CalibrationResultPage*>(navigator.top())) {
                navigator.back();
                settle(50);
            }
            // Clicking the last check box changes the form, so that leaving has something to ask
            // about. The empty check matters because back() on an empty list is undefined.
            const auto boxes = editor->findChildren<QCheckBox*>();
            if (!boxes.isEmpty())
                boxes.back()->click();
            settle(50);
            // Dismissed: the editor closes without saving.
            context.grabWithDialog("sensor-edit-leave-question", [&navigator] { navigator.back(); });
            settle(50);
        }
        // Closed without asking again, should the question have kept it.
        if (auto* still = qobject_cast<SensorEditPage*>(navigator.top()))
            navigator.close(still);
        settle(50);
    }

    if (!sensors->state().transducers().empty()) {
        sensors->openTransducerEditor(sensors->state().transducers().front());
        settle();
        context.grab("transducer-edit");
        if (auto* editor = qobject_cast<TransducerEditPage*>(navigator.top())) {
            const AppLocalizations& l = navigator.localizations();
            // tapSetupRow compares with the text on screen, so the label is passed in the language
            // the navigator is using.
            context.grabWithDialog("transducer-edit-name", tapSetupRow(editor, localizedText(l, "Name", "名称")));
            context.grabWithDialog("transducer-edit-measure-type",
                                   tapSetupRow(editor, localizedText(l, "Measure Type", "测量类型")));
            context.grabWithDialog("transducer-delete-question", [editor] { editor->confirmDelete(); });
            // "OK" on the unchanged sensitivity marks the page edited, so leaving asks.
            context.grabWithDialog("transducer-edit-sensitivity",
                                   tapSetupRow(editor, localizedText(l, "Sensitivity", "灵敏度")), true);
            context.grabWithDialog("transducer-leave-question", [&navigator] { navigator.back(); });
        }
        if (auto* still = qobject_cast<TransducerEditPage*>(navigator.top()))
            navigator.close(still);
        settle(50);
    }
    navigator.back();
    settle(50);
    // The stores were changed above, so the monitor reads them again before later shots use the
    // home page.
    home.deviceMonitor().reloadStoredSensors();
    settle(50);
}

void triggerPages(ShotContext& context, PageNavigator& navigator)
{
    TriggerList empty;
    navigator.push(new TriggersPage(empty));
    settle();
    context.grab("triggers-empty");
    navigator.back();
    settle(50);

    // The list lives until this function ends, and the two back() calls at the end leave the
    // editor and the list page before then.
    TriggerList list;
    auto first = std::make_shared<SlopeTrigger>(1);
    first->name = "Impact";
    first->threshold = 2.5;
    first->delay = -200;
    auto second = std::make_shared<SlopeTrigger>(2);
    second->slope = SlopeType::Negative;
    list.triggers = {first, second};
    // One past the ids 1 and 2 used above, so a new trigger would not repeat either.
    list.nextId = 3;
    auto* page = new TriggersPage(list);
    navigator.push(page);
    settle();
    context.grab("triggers");

    page->editTrigger(1);
    settle();
    context.grab("trigger-edit");
    if (auto* editor = qobject_cast<TriggerEditPage*>(navigator.top())) {
        const AppLocalizations& l = navigator.localizations();
        context.grabWithDialog("trigger-edit-slope", tapSetupRow(editor, localizedText(l, "Slope", "触发沿")));
        // The row's label carries the unit, so " (ms)" has to be part of the text searched for.
        // The tap is kept in a variable because it is used twice: for the plain dialog and for the
        // refused value.
        const auto tapDelay = tapSetupRow(
            editor, localizedText(l, "Delay(Backward:-, Forward:+)", "延迟(向左:-, 向右:+)") + QStringLiteral(" (ms)"));
        context.grabWithDialog("trigger-edit-delay", tapDelay);
        // A delay past its limit: refused, with the reason, and the delay stays.
        QTimer::singleShot(0, [] {
            // Runs from the event loop while the delay dialog is open, and does nothing if no
            // dialog is active.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (auto* field = dialog->findChild<QLineEdit*>())
                    field->setText(QStringLiteral("-5000"));
                dialog->accept();
            }
        });
        // Tapped only after the timer is armed: once the modal dialog is up, the queued function
        // is what fills it in and closes it.
        tapDelay();
        settle();
        context.grab("trigger-edit-delay-refused");
        // Waits for the refusal message to go, so that it doesn't show in the delete question's
        // picture.
        settleMessages(navigator);
        context.grabWithDialog("trigger-delete-question", [editor] { editor->confirmDelete(); });
    }
    navigator.back();
    settle(50);
    navigator.back();
    settle(50);
}

} // namespace

// Sensors come before triggers, both on the same navigator. At the end, pages still above the root
// are closed with close() rather than back(), so no leave question can hold them, and the next
// group of shots starts from the home page.
void sensorsShots(ShotContext& context)
{
    PageNavigator& navigator = context.window.navigator();
    HomePage& home = context.window.home();
    sensorPages(context, navigator, home);
    triggerPages(context, navigator);
    while (navigator.depth() > 1)
        navigator.close(navigator.top());
    settle(50);
}

} // namespace sonvarex::shots
