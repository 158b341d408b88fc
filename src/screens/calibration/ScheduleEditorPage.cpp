/*
 * Edits one schedule: its name, unit, spectrum unit and list of items. The values, the offered
 * units and the modified flag are held by state_; the handlers pass the user's input to it, show
 * the text it returns through report() and call rebuild(), which makes the whole form again. Item
 * buttons carry positions, so a change to the list has to be followed by a rebuild. Writing is a
 * separate step, taken by the Save button or by mayLeave() when there are unsaved changes, and
 * deleting the schedule closes the page.
 */
#include "screens/calibration/ScheduleEditorPage.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

#include "forms/AppTextStyles.h"
#include "forms/ChoiceRow.h"
#include "forms/ConfirmDialog.h"
#include "forms/FormDialog.h"
#include "forms/FormRows.h"
#include "forms/NumberInput.h"
#include "forms/PageScroll.h"
#include "forms/TextInputDialog.h"
#include "model/FailureCause.h"
#include "model/NumberText.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// Shared by the Save button and the save on leaving, so that both report a failure in the same
// words.
std::string scheduleNotSavedText(const AppLocalizations& l, const std::exception& failure)
{
    return failureText(l, localized(l, "The schedule could not be saved", "校准方案无法保存"),
                       failureCauseText(l, failure));
}

} // namespace

// The methods below dereference the schedule without a test, so it must not be null. The sensor
// may be none.
ScheduleEditorPage::ScheduleEditorPage(CalibrationSchedulePtr schedule, SensorPtr sensor, QWidget* parent)
    : Page(parent), state_(std::move(schedule), std::move(sensor))
{
    deleteAction = new QAction(this);
    deleteAction->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(deleteAction, &QAction::triggered, this, [this] { deleteScheduleEdit(); });
    scroll = makePageScrollArea(this);
}

QString ScheduleEditorPage::title() const
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Calibrations", "校准方案");
}

QList<QAction*> ScheduleEditorPage::titleActions()
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    // The action is made once in the constructor and belongs to the page; only its tooltip is set
    // here, because its language depends on the navigator.
    deleteAction->setToolTip(localizedText(l, "Delete this schedule", "删除当前校准方案"));
    return {deleteAction};
}

void ScheduleEditorPage::started()
{
    // Comes before the first rebuild(), whose choice rows read the quantities and units from
    // state_. The form is built even if this step fails.
    guard([&] { state_.loadUnits(); });
    rebuild();
}

void ScheduleEditorPage::report(const std::string& text)
{
    // An empty text means there is nothing to tell, so callers can pass on what state_ returns
    // without testing it.
    if (!text.empty() && navigator())
        showMessage(context(), text);
}

QStringList ScheduleEditorPage::itemTexts() const
{
    return shownItems;
}

void ScheduleEditorPage::rebuild()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 8);
    QPointer<ScheduleEditorPage> self(this);
    // Used only while the form is built. The callbacks go through self and state_ instead, since
    // they run long after this method has returned.
    CalibrationSchedule& schedule = *state_.schedule;

    column->addWidget(new TextValueRow(l, localizedText(l, "Name", "名称"), toQString(schedule.name),
                                       [self](const NumberInputValue& value) {
                                           if (!self)
                                               return;
                                           // A value that is not text is ignored; the rebuild then
                                           // shows the stored name again.
                                           if (const auto* text = std::get_if<std::string>(&value))
                                               self->state_.setName(*text);
                                           self->rebuild();
                                       },
                                       {}, body));

    auto* choices = new QHBoxLayout;
    QStringList quantityLabels;
    for (const std::string& q : state_.quantities)
        quantityLabels.push_back(toQString(quantityLabel(l, q)));
    const auto qt = [](const std::string& s) { return toQString(s); };
    // An empty quantity is passed as an empty string, not as a missing choice.
    const std::optional<std::string> quantity =
        state_.quantity.empty() ? std::optional<std::string>(std::string()) : std::optional<std::string>(state_.quantity);
    auto* unitType = makeChoiceRow<std::string>(localizedText(l, "Unit Type", "单位类型"), quantity,
                                                state_.quantities, quantityLabels, qt,
                                                [self](const std::string& chosen) {
                                                    if (!self)
                                                        return;
                                                    // Unlike the other two choices this one runs inside
                                                    // guard(). The rebuild follows in either case, so
                                                    // the unit row shows the units state_ holds after
                                                    // the attempt.
                                                    self->guard([&] { self->state_.changeUnitType(chosen); });
                                                    self->rebuild();
                                                },
                                                {}, body);
    auto* unit = makeChoiceRow<std::string>(localizedText(l, "Unit", "单位"), std::optional<std::string>(schedule.unit),
                                            state_.units, {}, qt,
                                            [self](const std::string& chosen) {
                                                if (!self)
                                                    return;
                                                self->state_.setUnit(chosen);
                                                self->rebuild();
                                            },
                                            {}, body);
    // The two labels below go by position, so their order must match this one: amplitude first,
    // RMS second.
    const std::vector<SpectrumUnit> spectrumUnits{SpectrumUnit::amplitude, SpectrumUnit::rms};
    auto* spectrum = makeChoiceRow<SpectrumUnit>(
        localizedText(l, "Spectrum Unit", "谱单位"), std::optional<SpectrumUnit>(schedule.specU), spectrumUnits,
        {localizedText(l, "Amplitude", "峰值"), localizedText(l, "RMS", "有效值")},
        [](SpectrumUnit u) { return QString::number(static_cast<int>(u)); },
        [self](const SpectrumUnit& chosen) {
            if (!self)
                return;
            self->state_.setSpectrumUnit(chosen);
            self->rebuild();
        },
        {}, body);
    // The casts give the list a single element type, as the rows are made for different value
    // types; each row gets an equal share of the width.
    for (QWidget* row : {static_cast<QWidget*>(unitType), static_cast<QWidget*>(unit), static_cast<QWidget*>(spectrum)})
        choices->addWidget(row, 1);
    column->addLayout(choices);
    column->addSpacing(16);

    auto* table = new QWidget(body);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(16, 16, 16, 16);
    const QString header[] = {localizedText(l, "Frequency", "频率") + QStringLiteral(" (Hz)"),
                              localizedText(l, "Reference", "参考值"), localizedText(l, "Operation", "操作")};
    for (int c = 0; c < 3; ++c) {
        auto* cell = new QLabel(header[c], table);
        cell->setAlignment(Qt::AlignCenter);
        grid->addWidget(cell, 0, c);
    }
    shownItems.clear();
    for (std::size_t i = 0; i < schedule.items.size(); ++i) {
        const ScheduleItem& item = schedule.items[i];
        // Grid row 0 holds the header, so item 0 goes to row 1.
        const int r = static_cast<int>(i) + 1;
        const std::string mark = scheduleFrequencyMark(l, item.freq, state_.sensor);
        // Frequency, reference and, where there is one, the mark, parted by single spaces.
        shownItems.push_back(toQString(realText(item.freq)) + QStringLiteral(" ") + toQString(realText(item.amp)) +
                             (mark.empty() ? QString() : QStringLiteral(" ") + toQString(mark)));
        auto* frequencyCell = new QWidget(table);
        auto* frequencyColumn = new QVBoxLayout(frequencyCell);
        frequencyColumn->setContentsMargins(0, 0, 0, 0);
        frequencyColumn->setSpacing(0);
        auto* frequency = new QPushButton(toQString(realText(item.freq)), frequencyCell);
        frequency->setFlat(true);
        // This button and the two others of the row carry the position, not the item. It stays
        // right because the form is rebuilt after each change: when the first of three items is
        // deleted, the former third one gets new buttons with i = 1.
        connect(frequency, &QPushButton::clicked, this, [this, i] { editItemFrequency(i); });
        frequencyColumn->addWidget(frequency);
        if (!mark.empty()) {
            // Kept as typed, so the user sees why the run could never measure it.
            auto* reason = new QLabel(toQString(mark), frequencyCell);
            reason->setObjectName(QStringLiteral("frequencyMark"));
            reason->setWordWrap(true);
            reason->setAlignment(Qt::AlignCenter);
            reason->setStyleSheet(QStringLiteral("color: rgb(244, 67, 54);"));
            frequencyColumn->addWidget(reason);
        }
        grid->addWidget(frequencyCell, r, 0);
        auto* reference = new QPushButton(toQString(realText(item.amp)), table);
        reference->setFlat(true);
        connect(reference, &QPushButton::clicked, this, [this, i] { editItemReference(i); });
        grid->addWidget(reference, r, 1);
        auto* remove = new QPushButton(QStringLiteral("✕"), table);
        remove->setFlat(true);
        remove->setToolTip(localizedText(l, "Delete", "删除"));
        remove->setStyleSheet(QStringLiteral("color: rgb(244, 67, 54);"));
        connect(remove, &QPushButton::clicked, this, [this, i] { deleteScheduleItem(i); });
        grid->addWidget(remove, r, 2, Qt::AlignCenter);
    }
    column->addWidget(table);
    column->addSpacing(48);
    auto* save = new QPushButton(localizedText(l, "Save", "保存"), body);
    save->setObjectName(QStringLiteral("saveSchedule"));
    connect(save, &QPushButton::clicked, this, [this] { saveScheduleEdits(); });
    column->addWidget(save, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("+  ") + localizedText(l, "Add an Item", "添加一个项目"), body);
    add->setObjectName(QStringLiteral("addItem"));
    connect(add, &QPushButton::clicked, this, [this] { addScheduleItem(); });
    column->addWidget(add, 0, Qt::AlignRight);
    replaceScrollContent(scroll, body);
}

void ScheduleEditorPage::addScheduleItem()
{
    const AppLocalizations& l = localizations();
    const auto [f, a] = state_.nextItemDefaults();
    FormDialog frame(this, localizedText(l, "Add an item", "添加项目"));
    frame.body()->addWidget(new QLabel(localizedText(l, "Frequency", "频率"), frame.widget()));
    auto* frequency = new QLineEdit(toQString(realText(f)), frame.widget());
    frequency->setObjectName(QStringLiteral("frequency"));
    frame.body()->addWidget(frequency);
    // The limit the edit dialog states too: a point above it is kept, and marked.
    auto* frequencyRange = new QLabel(toQString(rangeLabel(scheduleFrequencySpec(state_.sensor))), frame.widget());
    frequencyRange->setObjectName(QStringLiteral("rangeLabel"));
    AppTextStyles::of(frame.widget()).valueStyle.applyTo(frequencyRange);
    frame.body()->addWidget(frequencyRange);
    frame.body()->addWidget(new QLabel(localizedText(l, "Amplitude", "峰值"), frame.widget()));
    auto* amplitude = new QLineEdit(toQString(realText(a)), frame.widget());
    amplitude->setObjectName(QStringLiteral("amplitude"));
    frame.body()->addWidget(amplitude);
    frame.body()->addSpacing(16);
    // Both buttons accept the dialog, so exec() alone cannot tell "Cancel" from "OK"; a dismissed
    // dialog is caught by exec().
    bool answer = false;
    frame.addButton(localizedText(l, "Cancel", "取消"), [&] {
        answer = false;
        frame.accept();
    });
    frame.addButton(localizedText(l, "OK", "确定"), [&] {
        answer = true;
        frame.accept();
    }, true);
    if (!frame.exec() || !answer)
        return;
    // The fields belong to frame, which lives until the end of this method, so they can still be
    // read after exec(). The text is passed on as typed: state_ turns it into numbers and returns
    // what the user should be told.
    report(state_.addItem(l, toStdString(frequency->text()), toStdString(amplitude->text())));
    rebuild();
}

void ScheduleEditorPage::editItemFrequency(std::size_t index)
{
    if (index >= state_.schedule->items.size())
        return;
    const AppLocalizations& l = localizations();
    const auto text = showTextInputDialog(this, l, localizedText(l, "Edit Frequency", "编辑频率"),
                                          toQString(realText(state_.schedule->items[index].freq)),
                                          scheduleFrequencySpec(state_.sensor));
    // The dialog was dismissed: nothing has changed, so no rebuild is needed.
    if (!text)
        return;
    report(state_.editFrequency(l, index, toStdString(*text)));
    rebuild();
}

void ScheduleEditorPage::editItemReference(std::size_t index)
{
    if (index >= state_.schedule->items.size())
        return;
    const AppLocalizations& l = localizations();
    // The limits of a reference do not depend on the sensor, unlike those of a frequency.
    const auto text = showTextInputDialog(this, l, localizedText(l, "Edit Reference", "编辑参考值"),
                                          toQString(realText(state_.schedule->items[index].amp)),
                                          scheduleReferenceSpec());
    if (!text)
        return;
    report(state_.editReference(l, index, toStdString(*text)));
    rebuild();
}

void ScheduleEditorPage::deleteScheduleItem(std::size_t index)
{
    if (index >= state_.schedule->items.size())
        return;
    const AppLocalizations& l = localizations();
    const ScheduleItem& item = state_.schedule->items[index];
    // Names both values, so that items with the same frequency can be told apart before one is
    // deleted.
    const QString question = localizedText(l, "Delete this item", "删除此项") + QStringLiteral(": ") +
                             toQString(realText(item.freq)) + QStringLiteral(" Hz, ") + toQString(realText(item.amp)) +
                             QStringLiteral(" ?");
    // A dismissed dialog counts as "Cancel".
    if (!showConfirmDialog(this, localizedText(l, "Notification", "注意"), question, localizedText(l, "Cancel", "取消"),
                           localizedText(l, "OK", "确定"))
             .value_or(false))
        return;
    // The reference item points into the list and must not be used after this call.
    state_.deleteItem(index);
    rebuild();
}

void ScheduleEditorPage::saveScheduleEdits()
{
    const AppLocalizations& l = localizations();
    // Filled only when save() returns, so it may be read only after guard() has reported success.
    // It then holds one of two outcomes: written, or refused with a cause.
    std::optional<WriteOutcome> saved;
    if (guard([&] { saved = state_.save(); }))
        report(*saved ? std::string(localized(l, "Save success", "保存成功"))
                      : scheduleNotSavedText(l, saved->failure()));
    rebuild();
}

void ScheduleEditorPage::deleteScheduleEdit()
{
    const AppLocalizations& l = localizations();
    if (!showConfirmDialog(this, localizedText(l, "Notification", "注意"),
                           localizedText(l, "Delete this schedule?", "确认删除当前任务？"),
                           localizedText(l, "Cancel", "取消"), localizedText(l, "OK", "确定"))
             .value_or(false))
        return;
    std::optional<WriteOutcome> deleted;
    // Without an outcome there is nothing to report here, and the page stays open.
    if (!guard([&] { deleted = state_.deleteSchedule(); }))
        return;
    if (!*deleted) {
        report(failureText(l, localized(l, "The schedule could not be deleted", "校准方案无法删除"),
                           failureCauseText(l, deleted->failure())));
        return;
    }
    // Reached only when the deletion was written. The schedules page then reloads its list through
    // the callback it gave when it pushed this editor.
    finish();
}

bool ScheduleEditorPage::mayLeave()
{
    // With nothing to save the page closes without a question. Otherwise the answer decides:
    // dismissing the dialog keeps the page open, "No" leaves without saving, and "Yes" leaves only
    // if the save succeeds.
    if (!state_.modified)
        return true;
    const AppLocalizations& l = localizations();
    const auto answer = showConfirmDialog(this, localizedText(l, "Notification", "注意"),
                                          localizedText(l, "Schedule modified, save before exit?", "当前任务已修改，是否保存?"),
                                          localizedText(l, "No", "否"), localizedText(l, "Yes", "是"));
    if (!answer)
        return false;
    if (!*answer)
        return true;
    std::optional<WriteOutcome> saved;
    // A save that failed or was refused keeps the page open, so the user does not lose the edits
    // and can try again.
    if (!guard([&] { saved = state_.save(); }))
        return false;
    // Only a failure is reported; a successful save on leaving is silent, unlike one made with the
    // Save button.
    if (!*saved)
        report(scheduleNotSavedText(l, saved->failure()));
    return saved->written();
}

} // namespace sonvarex::ui

#include "moc_ScheduleEditorPage.cpp"
