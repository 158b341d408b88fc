/*
 * Draws the record controls of the live pages and passes their clicks to a RecordControlState,
 * which decides what a press does. The state answers through its changed callback, and refreshView
 * then reads mark, texts and locks anew from it, so the widgets only follow. Condition edits take
 * another way: from a settings candidate into the store, and from the store to the recorder. The
 * clock needs no panel and polls the recorder on a timer of its own.
 */
#include "screens/measurement/RecordControlPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "model/ElapsedTime.h"
#include "model/FailureCause.h"
#include "screens/measurement/ConditionDialogs.h"
#include "storage/AnalysisSettingsStore.h"
#include "ui/Page.h"
#include "ui/Texts.h"
#include "ui/BusyTurn.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// Runs from 0.1 to 1.0 in 1 s and back, for as long as its owner lives.
QVariantAnimation* blinkAnimation(QObject* owner, std::function<void(double)> apply)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.1);
    // Halfway through the 2000 ms is the peak at 1 s; the equal values at both ends let the
    // endless loop wrap without a jump.
    animation->setKeyValueAt(0.5, 1.0);
    animation->setEndValue(0.1);
    animation->setDuration(2000);
    animation->setLoopCount(-1);
    // The owner is the context of the connection as well as the parent, so apply, which may use
    // the owner, is not called once it is gone.
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant& value) { apply(value.toDouble()); });
    animation->start();
    return animation;
}

} // namespace

RecordButton::RecordButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    spin = busyTurn(this);
}

// refreshView calls this at every refresh, so an unchanged mark returns before any repaint. The
// spinner runs only while the mark is waiting.
void RecordButton::setMark(RecordButtonLook::Mark mark)
{
    if (mark == mark_)
        return;
    mark_ = mark;
    if (mark_ == RecordButtonLook::Mark::waiting)
        spin->start();
    else
        spin->stop();
    update();
}

void RecordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 4 px on each side for the focus ring: at the 72 px of sizeHint the ring is 64 px wide
    // and begins at 4, and the focus ring, 3 px further out, begins at 1.
    const int side = std::min(width(), height()) - 8;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor frame = isEnabled() ? QColor(0x42, 0x42, 0x42) : QColor(0xBD, 0xBD, 0xBD);
    painter.setPen(QPen(frame, 3));
    painter.setBrush(Qt::white);
    painter.drawEllipse(ring);
    const QColor red = isEnabled() ? redColor : QColor(0xEF, 0x9A, 0x9A);
    const QPointF centre = ring.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    if (mark_ == RecordButtonLook::Mark::recording) {
        painter.drawRect(QRectF(centre.x() - 10, centre.y() - 10, 20, 20));
    } else {
        painter.drawEllipse(centre, 12, 12);
    }
    if (mark_ == RecordButtonLook::Mark::waiting) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(primaryColor, 3, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc = ring.adjusted(6, 6, -6, -6);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The
        // negated start makes a growing value turn clockwise: 90 gives -1440, which is six
        // o'clock. The arc spans 100 degrees.
        const int start = spin->currentValue().toInt();
        painter.drawArc(arc, -start * 16, 100 * 16);
    }
    if (hasFocus()) {
        painter.setPen(QPen(primaryColor, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.adjusted(-3, -3, 3, 3));
    }
}

BlinkingDot::BlinkingDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(14, 14);
    blink = blinkAnimation(this, [this](double value) {
        opacity = value;
        update();
    });
    // A running animation wakes the event loop sixty times a second: a hidden dot (every live page that does not
    // record) holds it until it shows, then takes it up where it would be had it run all along.
    blink->pause();
    // Started once and not reset by hiding, so it tells where an uninterrupted blink would stand.
    age.start();
}

bool BlinkingDot::blinking() const
{
    return blink->state() == QAbstractAnimation::Running;
}

void BlinkingDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (blink->state() == QAbstractAnimation::Paused) {
        // The remainder is the place within one blink: shown at an age of 5300 ms, the dot goes on
        // at 1300 ms, on the way down at an opacity of 0.73.
        blink->setCurrentTime(static_cast<int>(age.elapsed() % blink->duration()));
        blink->resume();
    }
}

void BlinkingDot::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (blink->state() == QAbstractAnimation::Running)
        blink->pause();
}

void BlinkingDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(redColor);
    painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

RecordControlPanel::RecordControlPanel(Page& page, LiveAnalysis& analysis, RecordAppMode appMode, bool landscape,
                                       Scheduler& scheduler, PermissionService& permissions, QWidget* parent)
    : QWidget(parent), page(page), appMode(appMode), landscape(landscape)
{
    // The state can be built before the widgets because its constructor does not call changed;
    // refreshView would otherwise meet null buttons. The QPointer makes a call that comes after
    // the panel's end do nothing.
    QPointer<RecordControlPanel> self(this);
    state_ = std::make_unique<RecordControlState>(analysis, scheduler, [self] {
        if (self)
            self->refreshView();
    });
    button_ = new RecordButton(this);
    button_->setObjectName(QStringLiteral("recordButton"));
    connect(button_, &QAbstractButton::clicked, this, [this] { toggleRecording(); });

    auto summaryButton = [this](const char* name, void (RecordControlPanel::*edit)()) {
        auto* summary = new QPushButton(this);
        summary->setFlat(true);
        summary->setObjectName(QString::fromLatin1(name));
        connect(summary, &QPushButton::clicked, this, [this, edit] { (this->*edit)(); });
        return summary;
    };
    startButton = summaryButton("startCondition", &RecordControlPanel::editStartCondition);
    stopButton = summaryButton("stopCondition", &RecordControlPanel::editStopCondition);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("recordStatus"));
    status->setAlignment(Qt::AlignCenter);
    if (landscape) {
        // The rail's column: the state over the button, the conditions that start and stop the recording
        // under it. The recorded time is the clock's, over the chart.
        setFixedWidth(railWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 8, 4, 8);
        column->setSpacing(4);
        column->addWidget(status);
        column->addWidget(button_, 0, Qt::AlignHCenter);
        column->addWidget(startButton);
        column->addWidget(stopButton);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        auto* left = new QVBoxLayout;
        left->addWidget(status);
        left->addWidget(startButton);
        auto* right = new QVBoxLayout;
        auto* time = new QHBoxLayout;
        // The time and its dot are made in portrait only. In landscape both stay null, so
        // refreshView tests elapsed before it touches either, and elapsedText() returns an empty
        // string.
        elapsed = new QLabel(this);
        dot = new BlinkingDot(this);
        time->addStretch(1);
        time->addWidget(elapsed);
        time->addWidget(dot);
        time->addStretch(1);
        right->addLayout(time);
        right->addWidget(stopButton);
        row->addLayout(left, 1);
        row->addWidget(button_);
        row->addLayout(right, 1);
    }
    // Must follow the layout code: it calls changed, and so refreshView, which uses the button,
    // the status and both summaries.
    state_->initRecordPermissions(permissions);
    refreshView();
}

RecordControlPanel::~RecordControlPanel() = default;

void RecordControlPanel::toggleRecording()
{
    page.guard([&] { state_->toggleRecording(page.context()); });
}

void RecordControlPanel::refreshView()
{
    // Without a navigator the page's own texts are not asked for and English stands in; a notice
    // is then kept in toldText but no snack bar is shown.
    const AppLocalizations& l = page.navigator() ? page.localizations() : AppLocalizations::english();
    // The serial, not the text, tells a new notice, so the same failure twice in a row is told
    // twice, while the repeated refreshes do not repeat one notice.
    if (const auto& notice = state_->notice(); notice && notice->serial != toldNotice) {
        // Said once, long enough to be read: the user's next press depends on it.
        toldNotice = notice->serial;
        toldText = toQString(recorderNoticeText(l, *notice));
        if (page.navigator())
            page.context().showSnackBar(toStdString(toldText), std::chrono::milliseconds(8000));
    }
    const RecordButtonLook look = state_->buttonLook(l);
    button_->setMark(look.mark);
    button_->setEnabled(look.enabled);
    button_->setToolTip(toQString(look.tooltip));
    status->setText(toQString(state_->statusText(l)));
    if (elapsed) {
        elapsed->setText(toQString(state_->elapsedText()));
        // Hidden while the recorder waits for its start condition, since no time is being recorded
        // yet. Hiding the dot also pauses its blink.
        dot->setVisible(state_->state() == RecordState::recording);
    }
    showSummary(*startButton, toQString(state_->startSummary(l)));
    showSummary(*stopButton, toQString(state_->stopSummary(l)));
    startButton->setEnabled(state_->conditionsEditable());
    stopButton->setEnabled(state_->conditionsEditable());
}

// Portrait shows the summary whole. In landscape the room for a line is the rail less 8 px of
// column margins, the style's button margin on both sides and 4 px more: 112 px at a button margin
// of 4. The tooltip is set first, so it holds the uncut text in both layouts.
void RecordControlPanel::showSummary(QPushButton& button, const QString& summary) const
{
    button.setToolTip(summary);
    if (!landscape) {
        button.setText(summary);
        return;
    }
    // The rail is narrow: the type over its detail, each cut to the rail's width.
    const int room = railWidth - 8 - 2 * button.style()->pixelMetric(QStyle::PM_ButtonMargin) - 4;
    // Splits at the separator that the summaries are built with and drops its space: "Type: 5 s"
    // splits at 4 and becomes "Type:" over "5 s". A summary without detail stays one line.
    const int split = summary.indexOf(QStringLiteral(": "));
    QStringList lines = split < 0 ? QStringList{summary} : QStringList{summary.left(split + 1), summary.mid(split + 2)};
    for (QString& line : lines)
        line = button.fontMetrics().elidedText(line, Qt::ElideRight, room);
    button.setText(lines.join(QLatin1Char('\n')));
}

// Runs in three steps: the dialog works on a candidate, OK commits it to the store, and the
// recorder then takes whatever the store holds. A cancelled or failed edit therefore leaves the
// recorder with the stored condition.
template <class Editor>
void RecordControlPanel::editCondition()
{
    // The panel can be destroyed while the dialog is open, for example when the layout changes.
    // After it, self is tested before any member is used.
    QPointer<RecordControlPanel> self(this);
    page.guard([&] {
        const int inputs = static_cast<int>(state_->analysis.sensor->inputs.size());
        // Edited on a candidate: a condition that cannot be saved leaves the stored one in use.
        AnalysisSettingsEdit edit;
        Editor editor(edit.candidate(), appMode, inputs);
        const bool ok = showConditionDialog(this, page.localizations(), editor);
        if (!self)
            return;
        if (ok) {
            editor.apply();
            if (const WriteOutcome written = edit.commit(); !written) {
                const AppLocalizations& l = page.localizations();
                showMessage(page.context(),
                            failureText(l, localized(l, "The condition could not be saved", "条件无法保存"),
                                        failureCauseText(l, written.failure())));
            }
        }
        // A second editor, made from the stored settings and not from the candidate, so that an
        // edit that was not saved cannot reach the recorder. It comes before refreshView because
        // the summaries show the recorder's conditions, not the store's.
        if (Recorder* r = state_->recorder())
            Editor(getAnalysisSettings(), appMode, inputs).handStoredConditionTo(*r);
        refreshView();
    });
}

void RecordControlPanel::editStartCondition()
{
    editCondition<StartConditionEditor>();
}

void RecordControlPanel::editStopCondition()
{
    editCondition<StopConditionEditor>();
}

QString RecordControlPanel::statusText() const
{
    return status ? status->text() : QString();
}

QString RecordControlPanel::elapsedText() const
{
    return elapsed ? elapsed->text() : QString();
}

RecordingClock::RecordingClock(const AppLocalizations& localizations, LiveAnalysis& analysis, Scheduler& scheduler,
                               QWidget* parent)
    : QWidget(parent), localizations(localizations), analysis(analysis), scheduler(scheduler)
{
    // The clock lies over the chart, so mouse events must pass through to what is beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label = new QLabel(this);
    label->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 200); padding: 0 2px; }"));
    dot = new BlinkingDot(this);
    row->addWidget(label);
    row->addWidget(dot);
    QPointer<RecordingClock> self(this);
    // The timer runs for the clock's whole life, also between recordings, so a recording started
    // elsewhere shows within 500 ms.
    timer = scheduler.schedulePeriodic(std::chrono::milliseconds(500), [self] {
        if (self)
            self->refresh();
    });
    refresh();
}

RecordingClock::~RecordingClock()
{
    // The periodic task belongs to the scheduler, not to this widget, and would go on after it.
    scheduler.cancel(timer);
}

void RecordingClock::refresh()
{
    const Recorder* recorder = recorderOf(analysis);
    if (recorder)
        elapsedText = formatElapsedTime(std::chrono::milliseconds(recorder->elapsedMilliseconds()));
    const ClockFace face = recordingClockFace(localizations, recorder, elapsedText);
    label->setText(toQString(face.text));
    dot->setVisible(face.showTime);
    // The text changes between a time, a status and nothing, so the clock is fitted to its content
    // after each change.
    adjustSize();
}

QString RecordingClock::text() const
{
    return label->text();
}

bool RecordingClock::showsTime() const
{
    // Asks for the dot's own hidden flag; isVisible() would also be false whenever a parent is not
    // shown.
    return !dot->isHidden();
}

} // namespace sonvarex::ui

#include "moc_RecordControlPanel.cpp"
