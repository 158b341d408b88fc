/*
 * Shows the stored schedules as a scrolling list and leads from there into the editor. Both
 * started() and the closing of an editor go through loadSchedulesPage(), which takes a fresh
 * snapshot into schedules_ and lets rebuild() make the whole list anew. The add button stores a
 * new schedule first and opens it afterwards, so the editor starts from a schedule the store has
 * accepted. Store work runs inside guard(), and its result is tested where the next step depends
 * on it.
 */
#include "screens/calibration/CalibrationSchedulesPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "forms/FormRows.h"
#include "forms/PageScroll.h"
#include "model/FailureCause.h"
#include "screens/calibration/ScheduleEditorPage.h"
#include "screens/calibration/ScheduleEditorState.h"
#include "storage/ScheduleStore.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

CalibrationSchedulesPage::CalibrationSchedulesPage(SensorPtr sensor, QWidget* parent)
    : Page(parent), sensor(std::move(sensor))
{
    // However many schedules there are, the list scrolls inside the page rather than growing the window.
    scroll = makePageScrollArea(this);
}

QString CalibrationSchedulesPage::title() const
{
    // Without a navigator the page does not ask for its own localizations, and the title is
    // English.
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Calibrations", "校准方案");
}

void CalibrationSchedulesPage::started()
{
    loadSchedulesPage();
}

void CalibrationSchedulesPage::loadSchedulesPage()
{
    // If the snapshot throws, the assignment is not reached and schedules_ keeps the list of the
    // last good load; rebuild() then shows that one.
    guard([&] {
        ScheduleStore store;
        schedules_ = schedulesSnapshot(store);
    });
    rebuild();
}

QStringList CalibrationSchedulesPage::rowTexts() const
{
    return shownRows;
}

void CalibrationSchedulesPage::rebuild()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 16, 16, 16);
    // Filled in the same loop as the widgets, so rowTexts() matches the rows on the screen.
    shownRows.clear();
    QPointer<CalibrationSchedulesPage> self(this);
    for (std::size_t i = 0; i < schedules_.size(); ++i) {
        // The row's callback keeps this pointer rather than the index, so a reload that replaces
        // schedules_ cannot make the row open another schedule.
        const CalibrationSchedulePtr schedule = schedules_[i];
        if (i) {
            auto* divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 31);"));
            rows->addWidget(divider);
        }
        const QString line = toQString(scheduleUnitLine(l, *schedule)) + QStringLiteral("    ") +
                             toQString(scheduleFrequencyLine(l, *schedule));
        shownRows.push_back(toQString(schedule->name) + QStringLiteral("\n") + line);
        rows->addWidget(new LabelValueRow(toQString(schedule->name), line,
                                          [self, schedule] {
                                              if (self)
                                                  self->openScheduleEditor(schedule);
                                          },
                                          {}, list));
    }
    rows->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("+  ") + localizedText(l, "Add Schedule", "添加校准方案"), list);
    add->setObjectName(QStringLiteral("addSchedule"));
    connect(add, &QPushButton::clicked, this, [this] { createScheduleAndEdit(); });
    rows->addWidget(add, 0, Qt::AlignRight);
    replaceScrollContent(scroll, list);
}

void CalibrationSchedulesPage::openScheduleEditor(const CalibrationSchedulePtr& schedule)
{
    if (!navigator() || !schedule)
        return;
    QPointer<CalibrationSchedulesPage> self(this);
    // The editor's result is ignored: whether it saved, deleted or changed nothing, the list is
    // read again.
    navigator()->push(new ScheduleEditorPage(schedule, sensor), [self](std::any) {
        if (self)
            self->loadSchedulesPage();
    });
}

void CalibrationSchedulesPage::createScheduleAndEdit()
{
    CalibrationSchedulePtr created;
    const bool ran = guard([&] {
        ScheduleStore store;
        store.ensureSchedulesLoaded();
        CalibrationSchedulePtr schedule = store.newSchedule();
        if (const WriteOutcome added = store.addSchedule(schedule); !added) {
            const AppLocalizations& l = localizations();
            showMessage(context(), failureText(l, localized(l, "The schedule could not be saved", "校准方案无法保存"),
                                               failureCauseText(l, added.failure())));
            // Leaves only the lambda: the guarded block still counts as run, which is why created,
            // null here, is tested as well as ran.
            return;
        }
        created = schedule;
    });
    if (!ran || !created) {
        loadSchedulesPage();
        return;
    }
    openScheduleEditor(created);
}

} // namespace sonvarex::ui

#include "moc_CalibrationSchedulesPage.cpp"
