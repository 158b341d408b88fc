/*
 * Builds the form in which a calibration is prepared and closes the page with the choices made.
 * The choices live in state_; the handlers of both input rows write to it and then call rebuild(),
 * which makes the whole form again so that ticks, hint and OK button agree.
 * confirmCalibrationSetup() tests the state once more, asks the warning if it is due, and only
 * then finishes with the result.
 */
#include "screens/calibration/CalibrationSetupPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "forms/ChoiceRow.h"
#include "forms/FormDialog.h"
#include "forms/FormRows.h"
#include "forms/PageScroll.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

CalibrationSetupPage::CalibrationSetupPage(SensorPtr sensor, QWidget* parent)
    : Page(parent), state_(std::move(sensor))
{
    scroll = makePageScrollArea(this);
}

QString CalibrationSetupPage::title() const
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Calibration", "传感器校准");
}

void CalibrationSetupPage::started()
{
    // The first pass shows the form before the schedules are read, with no schedules and no inputs
    // to tick; the second shows what load() brought.
    rebuild();
    guard([&] { state_.load(); });
    rebuild();
}

QString CalibrationSetupPage::hintText() const
{
    // The label exists only once rebuild() has run with a navigator, so before that the text is
    // empty.
    return hint ? hint->text() : QString();
}

void CalibrationSetupPage::rebuild()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 8);
    // Needs no null test: the constructor of state_ throws when it is given no sensor.
    const Sensor& sensor = *state_.sensor();
    column->addWidget(new LabelValueRow(localizedText(l, "Vudorarov/Conditioner", "设备"),
                                        toQString(sensor.name.empty() ? defaultSensorName(sensor) : sensor.name),
                                        {}, {}, body));
    QStringList labels;
    // One label for each check, so the position the row reports is the index in both lists and in
    // the sensor's inputs.
    for (std::size_t j = 0; j < state_.checks.size(); ++j)
        labels.push_back(toQString(state_.inputLabel(l, j)));
    QPointer<CalibrationSetupPage> self(this);
    column->addWidget(new MultiCheckRow(localizedText(l, "Calibrate Inputs", "校准通道"), labels, state_.checks,
                                        [self](int position, bool checked) {
                                            if (!self)
                                                return;
                                            self->state_.setCheck(static_cast<std::size_t>(position), checked);
                                            self->rebuild();
                                        },
                                        body));
    // Offered by position: the row compares plain numbers.
    std::vector<int> positions;
    // Stays empty while no schedule is chosen. With three schedules and the second one chosen,
    // positions is 0, 1, 2 and current is 1.
    std::optional<int> current;
    for (std::size_t i = 0; i < state_.schedules.size(); ++i) {
        positions.push_back(static_cast<int>(i));
        if (state_.schedules[i] == state_.schedule)
            current = static_cast<int>(i);
    }
    // The callbacks index this copy, so a position keeps meaning the same schedule even if a later
    // load() replaces the list in state_.
    const std::vector<CalibrationSchedulePtr> offered = state_.schedules;
    column->addWidget(makeChoiceRow<int>(
        localizedText(l, "Calibrate Schedule", "校准方案"), current, positions, {},
        [offered](int i) { return toQString(offered[static_cast<std::size_t>(i)]->name); },
        [self, offered](const int& chosen) {
            if (!self)
                return;
            self->chooseSchedule(offered[static_cast<std::size_t>(chosen)]);
        },
        {}, body));
    column->addSpacing(48);
    hint = new QLabel(toQString(state_.hint(l)), body);
    hint->setObjectName(QStringLiteral("setupHint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, redColor);
    hint->setPalette(palette);
    column->addWidget(hint);
    ok = new QPushButton(localizedText(l, "OK", "确定"), body);
    ok->setObjectName(QStringLiteral("setupOk"));
    // canConfirm() is true exactly when the hint above is empty, so a disabled button comes with
    // its reason.
    ok->setEnabled(state_.canConfirm());
    connect(ok, &QPushButton::clicked, this, [this] { confirmCalibrationSetup(); });
    column->addWidget(ok, 0, Qt::AlignHCenter);
    column->addSpacing(48);
    column->addStretch(1);
    replaceScrollContent(scroll, body);
}

void CalibrationSetupPage::chooseSchedule(const CalibrationSchedulePtr& schedule)
{
    state_.chooseSchedule(schedule);
    rebuild();
}

std::optional<bool> CalibrationSetupPage::askWarning()
{
    const AppLocalizations& l = localizations();
    FormDialog frame(this, localizedText(l, "Warning", "警告"));
    auto* text = new QLabel(localizedText(l,
                                          "Input will be calibrated! If you want to calibrate transducers, please "
                                          "return and select transducers for calibrating.",
                                          "输入通道即将被校准（通常无需校准）！如果您想校准传感器，请返回并选择传感器后再执行校准。"),
                            frame.widget());
    text->setWordWrap(true);
    frame.body()->addWidget(text);
    // Both buttons accept the dialog, so exec() cannot tell them apart; answer does. A dismissed
    // dialog gives none.
    std::optional<bool> answer;
    frame.addButton(localizedText(l, "Continue", "继续"), [&] {
        answer = true;
        frame.accept();
    });
    frame.addButton(localizedText(l, "Go Back", "返回"), [&] {
        answer = false;
        frame.accept();
    }, true);
    return frame.exec() ? answer : std::nullopt;
}

void CalibrationSetupPage::confirmCalibrationSetup()
{
    // Tested again because this method is public and can be called without the button, whose
    // enabled state would otherwise be the only barrier.
    if (!state_.canConfirm())
        return;
    // A dismissed warning counts like "Go Back": the page stays open with its choices kept.
    if (state_.warningNeeded() && !askWarning().value_or(false))
        return;
    finish(state_.result());
}

} // namespace sonvarex::ui

#include "moc_CalibrationSetupPage.cpp"
