/*
 * Shows a sensor and its inputs out of a SensorEditState and sends the user's edits back to it.
 * Handlers change the state and then call rebuild(), which makes the content anew from the working
 * copy; typing a name is the exception and leaves the widgets alone. Result pages and the
 * transducer editor are pushed with childOpen set, which holds back further pushes until the child
 * has returned. Dialogs and child pages can outlive this page, so the code after them checks a
 * QPointer before touching members. Saving goes through saveAndTell(), both from the button and on
 * leaving.
 */
#include "screens/sensors/SensorEditPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "forms/ChoiceDialog.h"
#include "forms/ValueSelectors.h"
#include "model/FailureCause.h"
#include "screens/sensors/CalibrationResultPage.h"
#include "screens/sensors/SetupWidgets.h"
#include "screens/sensors/TransducerEditPage.h"
#include "storage/PreferencesStore.h"
#include "storage/TransducerStore.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// index counts from 0 and the shown number from 1: "Input" with index 0 gives "Input 1".
QString inputName(const AppLocalizations& l, std::string_view english, std::string_view chinese, std::size_t index)
{
    return localizedText(l, english, chinese) + QStringLiteral(" ") + QString::number(index + 1);
}

// The caption "Calibration Date" over a flat button with the date or "None".
QWidget* calibrationColumn(QWidget* parent, const AppLocalizations& l, const CalibrationRecordPtr& record,
                           const QString& objectName, std::function<void()> onTap, QPushButton** button = nullptr)
{
    auto* column = new QWidget(parent);
    column->setFixedWidth(150);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QLabel(localizedText(l, "Calibration Date", "校准日期"), column);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, greyColor);
    caption->setPalette(palette);
    layout->addWidget(caption);
    auto* tap =
        new QPushButton(record ? toQString(calibrationDateText(record->time)) : localizedText(l, "None", "无"), column);
    tap->setFlat(true);
    tap->setObjectName(objectName);
    tap->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; }").arg(primaryColor.name()));
    // The lambda keeps its own copy of onTap, as the parameter is gone when the click comes. With
    // column as the context, the connection ends with the widget.
    QObject::connect(tap, &QPushButton::clicked, column, [onTap] { onTap(); });
    layout->addWidget(tap);
    if (button)
        *button = tap;
    return column;
}

} // namespace

// A null transducer store makes the state's constructor throw std::invalid_argument, so the page
// is not created.
SensorEditPage::SensorEditPage(SensorStore& store, SensorPtr sensor, std::shared_ptr<TransducerStore> transducers,
                               QWidget* parent)
    : Page(parent), state_(store, std::move(sensor), std::move(transducers))
{
    scroll = makePageScrollArea(this);
}

QString SensorEditPage::title() const
{
    // The title can be asked for while there is no navigator to take localizations from; English
    // is used then.
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return state_.existing() ? localizedText(l, "Edit Sensor", "编辑传感器")
                             : localizedText(l, "Add Sensor", "添加传感器");
}

void SensorEditPage::started()
{
    rebuild();
}

// Builds a complete new content widget from the state and hands it to the scroll area as the last
// step. Since a rebuild makes fresh widgets, the handlers capture the page and an input's index,
// not pointers to widgets that a later rebuild replaces.
void SensorEditPage::rebuild()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    const Sensor& copy = state_.workingCopy();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);

    auto* header = new QHBoxLayout;
    auto* pictureArea = new QWidget(content);
    pictureArea->setFixedSize(128, 128);
    auto* pictureLayout = new QVBoxLayout(pictureArea);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    if (const SensorPtr& edited = state_.editedSensor()) {
        pictureLayout->addWidget(makeDevicePicture(pictureArea, edited->deviceType, 128, 72, 24), 0, Qt::AlignCenter);
    } else {
        auto* busy = new QProgressBar(pictureArea);
        // A range from 0 to 0 makes the bar indeterminate; it stands in for the picture while
        // there is no edited sensor.
        busy->setRange(0, 0);
        busy->setFixedSize(72, 72);
        pictureLayout->addWidget(busy, 0, Qt::AlignCenter);
    }
    header->addWidget(pictureArea, 0, Qt::AlignTop);
    auto* fields = new QVBoxLayout;
    QLineEdit* name =
        makeLabelledField(content, localizedText(l, "Name", "名称"), toQString(state_.nameText()), state_.editable());
    // textEdited reports the user's typing but not setText(). There is no rebuild here, because it
    // would replace the field that is being typed in.
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setName(toStdString(text)); });
    fields->addWidget(name->parentWidget());
    fields->addWidget(makeLabelledField(content, localizedText(l, "Manufacture", "制造商"), toQString(copy.manufacture))
                          ->parentWidget());
    fields->addWidget(makeLabelledField(content, localizedText(l, "Model & SN", "型号和序列号"),
                                        toQString(copy.product + "-" + copy.sn))
                          ->parentWidget());
    // The stretch gives the fields the width left beside the fixed 128 pixel picture area.
    header->addLayout(fields, 1);
    layout->addLayout(header);

    // buildChannelSection() uses the edited sensor without a null check, so it must not run
    // without one.
    if (state_.hasChannelSection())
        buildChannelSection(content);

    auto* line = new QHBoxLayout;
    auto* saveButton = new QPushButton(localizedText(l, "Save", "保存"), content);
    saveButton->setMinimumWidth(120);
    // editable() is false without a sensor and for DeviceType::Mic; the name field above follows
    // the same condition.
    saveButton->setEnabled(state_.editable());
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    line->addStretch();
    line->addWidget(saveButton);
    line->addStretch();
    layout->addSpacing(16);
    layout->addLayout(line);
    layout->addStretch();
    replaceScrollContent(scroll, content);
}

void SensorEditPage::buildChannelSection(QWidget* content)
{
    const AppLocalizations& l = localizations();
    const Sensor& copy = state_.workingCopy();
    // The cast is unchecked: content must already carry the QVBoxLayout that rebuild() gave it.
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    const std::size_t count = copy.inputs.size();

    // A sensor with a single input gets no boxes, so that input cannot be switched off on this
    // page.
    if (state_.editedSensor()->inputs.size() >= 2) {
        layout->addWidget(new QLabel(localizedText(l, "Channels Enabled", "选择通道"), content));
        auto* boxes = new QHBoxLayout;
        for (std::size_t i = 0; i < count; ++i) {
            auto* box = new QCheckBox(inputName(l, "Input", "输入", i), content);
            // Set before the connect: toggled also fires for changes made by code, and would mark
            // the state modified and start a rebuild in the middle of this one.
            box->setChecked(copy.inputs[i].enabled);
            connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
                guard([&] { state_.setInputEnabled(i, on); });
                rebuild();
            });
            boxes->addWidget(box);
        }
        boxes->addStretch();
        layout->addLayout(boxes);
    }

    // The second row, with the transducer and its calibration, is built for conditioners alone.
    const bool conditioner = state_.editedSensor()->deviceType == DeviceType::Conditioner;
    for (std::size_t i = 0; i < count; ++i) {
        const InputChannel& input = copy.inputs[i];
        auto* block = new QWidget(content);
        block->setObjectName(QStringLiteral("inputBlock%1").arg(i + 1));
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 8, 0, 8);

        auto* first = new QHBoxLayout;
        first->addWidget(makeLabelledField(block, inputName(l, "Input", "输入", i),
                                           toQString(sensitivityText(input.sensitivity.vudorarov)))
                             ->parentWidget(),
                         1);
        auto* right = new QVBoxLayout;
        right->addWidget(calibrationColumn(block, l, input.sensitivity.vudorarov.calibrate,
                                           QStringLiteral("inputCalibration%1").arg(i + 1),
                                           [this, i] { openInputCalibration(i); }));
        // Offered while the input has a calibration and the device's input count matches the
        // sensor's. The reset removes the calibration, so the rebuild after it no longer shows the
        // button.
        if (state_.canResetToDefault(i)) {
            auto* reset = new QPushButton(localizedText(l, "Reset to Default", "重置"), block);
            reset->setFlat(true);
            connect(reset, &QPushButton::clicked, this, [this, i] {
                guard([&] { state_.resetInputToDefault(i); });
                rebuild();
            });
            right->addWidget(reset);
        }
        first->addLayout(right);
        blockLayout->addLayout(first);

        if (conditioner) {
            // Null when no transducer is linked; the tile then shows "--" and the calibration
            // column "None".
            const TransducerPtr linked = state_.linkedTransducer(i);
            auto* second = new QHBoxLayout;
            auto* tile = new ValuePickerTile(
                inputName(l, "Transducer", "传感器", i),
                linked ? toQString(transducerLabel(*linked)) : QStringLiteral("--"),
                [this, i](const QString& current) { return chooseTransducer(i, current); }, block);
            tile->setObjectName(QStringLiteral("transducerTile%1").arg(i + 1));
            second->addWidget(tile, 1);
            second->addWidget(calibrationColumn(block, l, linked ? linked->calibrate : nullptr,
                                                QStringLiteral("transducerCalibration%1").arg(i + 1),
                                                [this, i] { openTransducerCalibration(i); }));
            blockLayout->addLayout(second);
        }
        layout->addWidget(block);
    }
}

// Pushes page and runs onDeleted, followed by a rebuild, if it returns true. The callers'
// onDeleted captures this page as a plain pointer, so it may run only after self has been checked.
void SensorEditPage::openResult(Page* page, std::function<void()> onDeleted)
{
    childOpen = true;
    QPointer<SensorEditPage> self(this);
    navigator()->push(page, [self, onDeleted](std::any result) {
        if (!self)
            return;
        self->childOpen = false;
        // The pointer form of any_cast gives null for an empty result or another type instead of
        // throwing, so a page closed without a result deletes nothing.
        const bool* deleted = std::any_cast<bool>(&result);
        if (deleted && *deleted) {
            self->guard(onDeleted);
            self->rebuild();
        }
    });
}

void SensorEditPage::openInputCalibration(std::size_t index)
{
    // childOpen stops a second tap from pushing another page over the first.
    if (!navigator() || childOpen || index >= state_.workingCopy().inputs.size())
        return;
    const DigitalSensitivity& sensitivity = state_.workingCopy().inputs[index].sensitivity.vudorarov;
    // A tap on "None" ends here.
    if (!sensitivity.calibrate)
        return;
    Page* page = nullptr;
    guard([&] {
        // The result page reads the working copy as it is; it is not changed while the page is open.
        auto shown = std::make_shared<Sensor>(state_.workingCopy());
        // The sensitivity pointer leads into the copy that shown owns, and the subject shares that
        // ownership, so the pointer stays valid as long as the subject does. It must not lead into
        // the working copy: resultChannelLabel() compares addresses within the given sensor and
        // would answer "Input 0".
        page = new CalibrationResultPage(
            getPreferences(), CalibrationResultSubject{shown, &shown->inputs[index].sensitivity.vudorarov, nullptr});
    });
    if (page)
        openResult(page, [this, index] { state_.deleteInputCalibration(index); });
}

void SensorEditPage::openTransducerCalibration(std::size_t index)
{
    if (!navigator() || childOpen)
        return;
    // index needs no check of its own, as linkedTransducer() returns null when it is out of range.
    const TransducerPtr linked = state_.linkedTransducer(index);
    if (!linked || !linked->calibrate)
        return;
    Page* page = nullptr;
    guard([&] {
        // Unlike the input case, the linked transducer itself is shared with the page, not a copy.
        page = new CalibrationResultPage(getPreferences(), CalibrationResultSubject{nullptr, nullptr, linked});
    });
    // page is still null if its construction failed inside guard().
    if (page)
        openResult(page, [this, index] { state_.deleteTransducerCalibration(index); });
}

// Offers the stored transducers followed by two further entries. With three transducers, positions
// 0 to 2 link one of them, 3 opens the editor for a new one and 4 removes the link. Linking and
// unlinking change the working copy and rebuild the page; adding does neither.
std::optional<QString> SensorEditPage::chooseTransducer(std::size_t index, const QString& current)
{
    if (!navigator() || childOpen)
        return std::nullopt;
    const AppLocalizations& l = localizations();
    std::vector<TransducerPtr> choices;
    if (!guard([&] { choices = state_.transducerChoices(); }))
        return std::nullopt;
    QStringList labels;
    std::vector<bool> marked;
    for (const auto& transducer : choices) {
        labels.push_back(toQString(transducerLabel(*transducer)));
        // The current choice is recognized by its label, so transducers with equal labels are
        // marked together.
        marked.push_back(labels.back() == current);
    }
    QPointer<SensorEditPage> self(this);
    const auto position = showChoiceDialog(
        this, localizedText(l, "Select transducer", "选择传感器"), labels, marked,
        {localizedText(l, "Add Transducer", "添加传感器"), localizedText(l, "Don't use transducer", "不使用传感器")});
    // The page may be gone once the dialog returns, so self is tested first. A missing or negative
    // position means that nothing was chosen, and the link stays as it is.
    if (!self || !position || *position < 0)
        return std::nullopt;
    const auto chosen = static_cast<std::size_t>(*position);
    if (chosen < choices.size()) {
        state_.linkTransducer(index, choices[chosen]);
        rebuild();
        return labels[*position];
    }
    if (chosen == choices.size()) {
        // A transducer added there is picked by a later use of the chooser.
        Page* page = nullptr;
        guard([&] { page = new TransducerEditPage(nullptr, state_.transducerStore()); });
        if (page) {
            childOpen = true;
            navigator()->push(page, [self](std::any) {
                if (self)
                    self->childOpen = false;
            });
        }
        return std::nullopt;
    }
    // The rebuild makes a new tile that shows "--", so no text is returned for the old one.
    state_.unlinkTransducer(index);
    rebuild();
    return std::nullopt;
}

bool SensorEditPage::saveAndTell()
{
    // Starts as failed, so that an exception leaving save() within guard() is told as a failure
    // and not as a success.
    SensorSaveOutcome outcome = SensorSaveOutcome::failed;
    guard([&] { outcome = state_.save(); });
    const AppLocalizations& l = localizations();
    switch (outcome) {
    // Counts as success: with no edits there is nothing left to lose.
    case SensorSaveOutcome::nothingChanged:
        showMessage(context(), localized(l, "Nothing changed", "没有数据需要保存"));
        return true;
    case SensorSaveOutcome::saved:
        showMessage(context(), localized(l, "Save sensor success", "保存传感器成功"));
        return true;
    case SensorSaveOutcome::failed:
        break;
    }
    // The cause can be absent; the message then gets an empty cause text.
    const std::exception* failure = state_.saveFailure();
    showMessage(context(), failureText(l, localized(l, "Save sensor failed", "保存传感器失败"),
                                       failure ? failureCauseText(l, *failure) : std::string()));
    return false;
}

void SensorEditPage::save()
{
    if (!navigator() || !state_.editable())
        return;
    // The result is not needed here, because the page stays open whether the save succeeded or
    // not.
    saveAndTell();
    rebuild();
}

// Decides whether the page may close. An unmodified page closes without a question; otherwise Yes
// closes it only after a successful save, and No closes it with the edits unsaved.
bool SensorEditPage::mayLeave()
{
    if (!navigator() || !state_.modified())
        return true;
    QPointer<SensorEditPage> self(this);
    const auto answer = askNotification(this, localizations(), "Save before exit?", "信息已修改，是否保存后再返回？",
                                        "No", "否", "Yes", "是");
    // The page was destroyed during the question, so no member may be used from here on.
    if (!self)
        return false;
    // A question closed without an answer is handled like No.
    if (!answer.value_or(false))
        return true;
    // A failed save keeps the page open with the edits.
    const bool saved = saveAndTell();
    // After a success the page is about to close, so a rebuild is needed only when it stays.
    if (!saved)
        rebuild();
    return saved;
}

} // namespace sonvarex::ui

#include "moc_SensorEditPage.cpp"
