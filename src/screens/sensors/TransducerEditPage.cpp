/*
 * Shows the fields of one transducer as rows and passes each change to state_, then draws the page
 * anew from it. Nothing reaches the store until saveAndTell runs, either from the Save button or
 * from mayLeave when the user agrees to save. Deleting the transducer goes to the store directly
 * after a question, while deleting its calibration only changes the fields. Dialogs and pushed
 * pages can outlive this page, so the code after them checks a guarded pointer first.
 */
#include "screens/sensors/TransducerEditPage.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

#include "forms/ChoiceRow.h"
#include "forms/FormRows.h"
#include "model/EnumerationLabels.h"
#include "model/FailureCause.h"
#include "model/NumberText.h"
#include "screens/sensors/CalibrationResultPage.h"
#include "screens/sensors/SetupWidgets.h"
#include "storage/PreferencesStore.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

TransducerEditPage::TransducerEditPage(TransducerPtr transducer, std::shared_ptr<TransducerStore> store,
                                       QWidget* parent)
    : Page(parent), state_(std::move(transducer), std::move(store))
{
    scroll = makePageScrollArea(this);
    // Created here because titleActions returns this pointer; the tooltip is English until started
    // replaces it with the localized text.
    deleteAction = makeTitleAction(this, "delete", QStringLiteral("Delete"));
    connect(deleteAction, &QAction::triggered, this, [this] { confirmDelete(); });
}

QString TransducerEditPage::title() const
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Add Transducer", "添加传感器");
}

QList<QAction*> TransducerEditPage::titleActions()
{
    return {deleteAction};
}

void TransducerEditPage::started()
{
    deleteAction->setToolTip(localizedText(localizations(), "Delete", "删除"));
    rebuild();
}

void TransducerEditPage::rebuild()
{
    // The rows need localized texts, which come with the navigator, so there is nothing to draw
    // before that.
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    const TransducerFields& f = state_.fields();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    const std::pair<TransducerTextField, QString> textRows[] = {
        {TransducerTextField::name, localizedText(l, "Name", "名称")},
        {TransducerTextField::manufacturer, localizedText(l, "Manufacture", "制造商")},
        {TransducerTextField::model, localizedText(l, "Model", "产品")},
        {TransducerTextField::serialNumber, localizedText(l, "SN", "序列号")},
        {TransducerTextField::mark, localizedText(l, "Mark", "标签")},
    };
    // Must list the values in the same order as textRows, since the loop pairs them by index.
    // Swapping two entries in just one array would show a value under the wrong label and write
    // the edit to the other field.
    const std::string* textValues[] = {&f.name, &f.manufacturer, &f.model, &f.serialNumber, &f.mark};
    for (std::size_t i = 0; i < std::size(textRows); ++i) {
        const TransducerTextField field = textRows[i].first;
        layout->addWidget(new TextValueRow(
            l, textRows[i].second, toQString(*textValues[i]),
            [this, field](const NumberInputValue& value) {
                // The row reports a variant; only its text alternative is taken here, and any
                // other leaves the field unchanged.
                if (const auto* text = std::get_if<std::string>(&value)) {
                    state_.setText(field, *text);
                    rebuild();
                }
            },
            {}, content));
    }

    // Voltage is the only mode offered, so the row's change handler has nothing to do.
    const std::vector<TransducerInputMode> modes{TransducerInputMode::voltage};
    layout->addWidget(makeChoiceRow<TransducerInputMode>(
        localizedText(l, "Input Mode", "输入类型"), f.inputMode, modes,
        {toQString(transducerInputModeLabel(l, TransducerInputMode::voltage))},
        [](TransducerInputMode) { return QString(); }, [](const TransducerInputMode&) {}, {}, content));

    const auto types = measureTypeChoices();
    QStringList typeNames;
    for (const auto type : types)
        typeNames.push_back(toQString(transducerMeasureLabel(l, type)));
    layout->addWidget(makeChoiceRow<TransducerMeasureType>(
        localizedText(l, "Measure Type", "测量类型"), f.measureType, types, typeNames,
        [](TransducerMeasureType) { return QString(); },
        [this](const TransducerMeasureType& type) {
            // False means the same type was picked again. Otherwise the measure unit has changed
            // along with the type, and the rebuild shows the new unit and the choices that go with
            // it.
            if (state_.chooseMeasureType(type))
                rebuild();
        },
        {}, content));

    layout->addWidget(new TextValueRow(
        l, localizedText(l, "Sensitivity", "灵敏度"), toQString(realText(f.sensitivity)),
        [this](const NumberInputValue& value) {
            // Only a number is accepted here, the counterpart of the text rows above.
            if (const auto* number = std::get_if<double>(&value)) {
                state_.setSensitivity(*number);
                rebuild();
            }
        },
        NumberInputSpec{false, true, std::nullopt, std::nullopt}, content));

    const auto toText = [](const std::string& name) { return toQString(name); };
    layout->addWidget(makeChoiceRow<std::string>(
        localizedText(l, "Input Unit", "输入单位"), f.inputUnit, unitsOfSameQuantity(f.inputUnit), {}, toText,
        [this](const std::string& unit) {
            state_.setInputUnit(unit);
            rebuild();
        },
        {}, content));
    // The choices share the quantity of the current unit, so this row cannot contradict the
    // measure type. From force, for example, a pressure unit is reached by choosing the pressure
    // type, which sets "Pa" first.
    layout->addWidget(makeChoiceRow<std::string>(
        localizedText(l, "Measure Unit", "测量单位"), f.measureUnit, unitsOfSameQuantity(f.measureUnit), {}, toText,
        [this](const std::string& unit) {
            state_.setMeasureUnit(unit);
            rebuild();
        },
        {}, content));
    // Without a calibration the row shows "--" and a tap does nothing, because openCalibration
    // returns early.
    layout->addWidget(new LabelValueRow(
        localizedText(l, "Calibration", "传感器校准"),
        toQString(f.calibration ? calibrationDateText(f.calibration->time) : "--"), [this] { openCalibration(); }, {},
        content));

    layout->addSpacing(48);
    auto* line = new QHBoxLayout;
    auto* saveButton = new QPushButton(localizedText(l, "Save", "保存"), content);
    saveButton->setMinimumWidth(120);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    line->addStretch();
    line->addWidget(saveButton);
    line->addStretch();
    layout->addLayout(line);
    layout->addSpacing(48);
    layout->addStretch();
    replaceScrollContent(scroll, content);
}

bool TransducerEditPage::saveAndTell()
{
    // Stays empty when saving throws out of the guarded call, which is a different case from an
    // outcome that reports a failed write. Only the latter has a cause to show in the message
    // below.
    std::optional<WriteOutcome> written;
    if (!guard([&] { written = state_.save(); }))
        return false;
    const AppLocalizations& l = localizations();
    showMessage(context(), *written ? std::string(localized(l, "Save transducer sucess", "保存传感器成功"))
                                    : failureText(l, localized(l, "Save transducer failed", "保存换能器失败"),
                                                  failureCauseText(l, written->failure())));
    return written->written();
}

void TransducerEditPage::save()
{
    if (!navigator())
        return;
    saveAndTell();
    // A successful save reloads the fields, which can change what is shown: a transducer kept
    // under its default name may have a new one after its model was edited. After a failure the
    // same edits are drawn again.
    rebuild();
}

void TransducerEditPage::openCalibration()
{
    // The flag stops a second tap from pushing another result page before the first has closed.
    if (!navigator() || resultOpen || !state_.fields().calibration)
        return;
    Page* page = nullptr;
    guard([&] {
        page = new CalibrationResultPage(getPreferences(),
                                         CalibrationResultSubject{nullptr, nullptr, state_.transducer()});
    });
    // Creating the page may have failed; returning before resultOpen is set keeps the row usable.
    if (!page)
        return;
    resultOpen = true;
    QPointer<TransducerEditPage> self(this);
    navigator()->push(page, [self](std::any result) {
        if (!self)
            return;
        self->resultOpen = false;
        // The pointer form of any_cast gives null when the result holds no bool, so closing the
        // result page without a deletion changes nothing here.
        const bool* deleted = std::any_cast<bool>(&result);
        if (deleted && *deleted) {
            // Removes the calibration from the edited fields only; the stored transducer keeps it
            // until the next successful save.
            self->state_.deleteCalibration();
            self->rebuild();
        }
    });
}

void TransducerEditPage::confirmDelete()
{
    if (!navigator())
        return;
    QPointer<TransducerEditPage> self(this);
    const auto answer = askNotification(this, localizations(), "Delelte this transducer?", "删除当前传感器?", "Cancel",
                                        "取消", "OK", "确定");
    // The page may be destroyed while the question is open, so self is tested before any member is
    // used. Cancel and a dismissed dialog both end here.
    if (!self || !answer.value_or(false))
        return;
    std::optional<WriteOutcome> removed;
    // A transducer that was never stored has no record to remove. The state then returns a default
    // outcome, which counts as written, so the page simply finishes.
    if (!guard([&] { removed = state_.deleteTransducer(); }))
        return;
    if (!*removed) {
        const AppLocalizations& l = localizations();
        showMessage(context(), failureText(l, localized(l, "Delete transducer failed", "删除换能器失败"),
                                           failureCauseText(l, removed->failure())));
        return;
    }
    finish();
}

// Returns whether the page may close. Unchanged fields need no question; after yes, the answer
// depends on the save, while no and a dismissed question both let the page close without saving.
bool TransducerEditPage::mayLeave()
{
    if (!navigator() || !state_.modified())
        return true;
    QPointer<TransducerEditPage> self(this);
    const auto answer = askNotification(this, localizations(), "Save transducer before exit?",
                                        "传感器信息已修改，是否保存?", "No", "否", "Yes", "是");
    // With the page already gone there is nothing left to save, and no member may be touched.
    if (!self)
        return false;
    if (!answer.value_or(false))
        return true;
    // A failed save keeps the page open with the edits, so that nothing typed is lost.
    const bool written = saveAndTell();
    // Needed only when the page stays open; after a successful save it is about to close.
    if (!written)
        rebuild();
    return written;
}

} // namespace sonvarex::ui

#include "moc_TransducerEditPage.cpp"
