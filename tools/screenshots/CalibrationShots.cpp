// The calibration set-up, run and schedule pages, with every dialog they open.
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "ShotSupport.h"
#include "app/RootApp.h"
#include "forms/ChoiceRow.h"
#include "model/CalibrationSchedule.h"
#include "screens/calibration/CalibrationRunPage.h"
#include "screens/calibration/CalibrationSchedulesPage.h"
#include "screens/calibration/CalibrationSetupPage.h"
#include "screens/calibration/CalibrationToggle.h"
#include "screens/calibration/ScheduleEditorPage.h"
#include "screens/home/HomePage.h"
#include "ui/AppServices.h"
#include "ui/PageNavigator.h"

namespace sonvarex::shots {

using namespace sonvarex::ui;

namespace {

void setupShots(ShotContext& context, const SensorPtr& sensor)
{
    PageNavigator& navigator = context.window.navigator();
    auto* setup = new CalibrationSetupPage(sensor);
    navigator.push(setup);
    settle();
    context.grab("calibration-setup-empty");
    const auto rows = setup->findChildren<ChoiceRow*>();
    if (!rows.isEmpty())
        context.grabWithDialog("calibration-setup-schedules", [&] { rows.last()->activate(); });
    if (!setup->state().schedules.empty())
        setup->chooseSchedule(setup->state().schedules.front());
    settle();
    context.grab("calibration-setup");
    context.grabWithDialog("calibration-setup-warning", [&] { setup->confirmCalibrationSetup(); });
    // A schedule of another quantity: refused, with the reason, before any run.
    for (const auto& schedule : setup->state().schedules)
        if (schedule->unit == "dB") {
            setup->chooseSchedule(schedule);
            break;
        }
    settle();
    context.grab("calibration-setup-refused");
    // A point above the span of the run's rate (18750 Hz at 48 kHz), though below half the rate: refused too.
    if (!setup->state().schedules.empty()) {
        auto beyond = std::make_shared<CalibrationSchedule>(copySchedule(*setup->state().schedules.front()));
        beyond->items.push_back({20000.0, 1.0, 0.0});
        setup->chooseSchedule(beyond);
        settle();
        context.grab("calibration-setup-unmeasurable");
    }
    navigator.back();
    settle(50);
}

void runShots(ShotContext& context, const SensorPtr& sensor)
{
    PageNavigator& navigator = context.window.navigator();
    HomePage& home = context.window.home();
    CalibrationSchedulePtr schedule;
    {
        CalibrationSetupPage probe(sensor);
        probe.state().load();
        if (!probe.state().schedules.empty())
            schedule = probe.state().schedules.front();
    }
    if (!schedule) {
        ++context.failures;
        return;
    }
    auto* run = new CalibrationRunPage(context.services, sensor, home.deviceMonitor(), schedule, {true, false});
    navigator.push(run);
    settle(1500);
    context.grab("calibration-run-idle");
    run->toggle()->toggleCalibration();
    settle(3000);
    context.grab("calibration-run-settling");
    context.grabWithDialog("calibration-run-leave-running", [&] { run->mayLeave(); });
    // The stable time is 6 s: wait for the reading, then stop so that "Save" is offered.
    for (int i = 0; i < 40 && !run->state().analysis().tracker(0).isScheduleMeasured(); ++i)
        settle(250);
    run->toggle()->toggleCalibration();
    settle(1200);
    context.grab("calibration-run-stable");
    context.grabWithDialog("calibration-run-reset-point", [&] { run->resetPoint(0); });
    context.grabWithDialog("calibration-run-leave-unsaved", [&] { run->mayLeave(); });
    context.grabWithDialog("calibration-run-modify-sensitivity", [&] { run->saveShownInput(); });
    run->showView(1);
    settle(1500);
    context.grab("calibration-run-spectrum");
    // The shots' sensor was never stored: its first result stores it.
    context.grabWithDialog("calibration-run-save", [&] { run->saveShownInput(); }, true);
    settle(200);
    context.grab("calibration-run-saved");
    navigator.close(run);
    settle(100);
    // A point above the span of the run's rate: the page says it will not be measured.
    auto beyond = std::make_shared<CalibrationSchedule>(copySchedule(*schedule));
    beyond->items.push_back({20000.0, 1.0, 0.0});
    auto* unmeasurable = new CalibrationRunPage(context.services, sensor, home.deviceMonitor(), beyond, {true, false});
    navigator.push(unmeasurable);
    settle(1500);
    context.grab("calibration-run-unmeasurable");
    navigator.close(unmeasurable);
    settle(100);
}

void scheduleShots(ShotContext& context)
{
    PageNavigator& navigator = context.window.navigator();
    auto* list = new CalibrationSchedulesPage;
    navigator.push(list);
    settle();
    context.grab("calibration-schedules");
    if (list->schedules().empty()) {
        navigator.back();
        return;
    }
    list->openScheduleEditor(list->schedules().front());
    settle();
    auto* editor = dynamic_cast<ScheduleEditorPage*>(navigator.top());
    if (!editor) {
        ++context.failures;
        navigator.back();
        return;
    }
    context.grab("calibration-schedule-editor");
    // A frequency past the span of every run (18750 Hz at 48 kHz) is kept as typed and marked.
    editor->state().addItem(context.window.navigator().localizations(), "20000", "1");
    editor->started(); // shows the items anew
    settle();
    context.grab("calibration-schedule-editor-marked");
    editor->state().deleteItem(editor->state().schedule->items.size() - 1);
    editor->started(); // shows the items anew
    settle();
    context.grabWithDialog("calibration-schedule-add-item", [&] { editor->addScheduleItem(); });
    context.grabWithDialog("calibration-schedule-edit-frequency", [&] { editor->editItemFrequency(0); });
    context.grabWithDialog("calibration-schedule-edit-reference", [&] { editor->editItemReference(0); });
    context.grabWithDialog("calibration-schedule-delete-item", [&] { editor->deleteScheduleItem(0); });
    context.grabWithDialog("calibration-schedule-delete", [&] { editor->deleteScheduleEdit(); });
    editor->state().modified = true;
    context.grabWithDialog("calibration-schedule-leave", [&] { editor->mayLeave(); });
    editor->state().modified = false;
    navigator.back();
    settle(50);
    navigator.back();
    settle(50);
}

} // namespace

void calibrationShots(ShotContext& context)
{
    const SensorPtr sensor = context.window.home().deviceMonitor().current;
    if (!sensor) {
        ++context.failures;
        return;
    }
    setupShots(context, sensor);
    runShots(context, sensor);
    scheduleShots(context);
}

} // namespace sonvarex::shots
