/*
 * Runs the start and stop button with its progress bar on top of an analysis that is held by
 * reference. The truth is analysis.calibrating; running_ and progress_ are copies that
 * updateProgress() refreshes after a tap and on each timer tick, and showState() puts them on the
 * widgets. The timer ends itself at the first update that finds the calibration over. The
 * destructor cancels it through the scheduler, which therefore has to outlive this widget.
 */
#include "screens/calibration/CalibrationToggle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/Console.h"
#include "screens/calibration/CalibrationPoints.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// A light disc with a red start triangle, or a red stop square while calibrating.
QIcon toggleIcon(bool running)
{
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 66), 4));
    painter.setBrush(QColor(245, 245, 245));
    // The outline is 4 wide and centred on the edge of the disc, so it reaches from 2 to 126 and
    // is not cut off by the pixmap.
    painter.drawEllipse(QRectF(4, 4, 120, 120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(redColor);
    if (running) {
        // From 46 to 82 both ways, which puts its centre at 64, the centre of the disc.
        painter.drawRect(QRectF(46, 46, 36, 36));
    } else {
        QPainterPath triangle;
        triangle.moveTo(50, 40);
        triangle.lineTo(88, 64);
        triangle.lineTo(50, 88);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
    return QIcon(pixmap);
}

} // namespace

CalibrationToggle::CalibrationToggle(Scheduler& scheduler, UiContext* context, CalibrationAnalysis& analysis,
                                     std::size_t inputIndex, const QString& tooltip, QWidget* extraButton,
                                     std::function<void()> onToggled, std::function<std::string()> startRefusal,
                                     QWidget* parent)
    : QWidget(parent), scheduler(scheduler), context(context), analysis(analysis), inputIndex(inputIndex),
      onToggled(std::move(onToggled)), startRefusal(std::move(startRefusal))
{
    setObjectName(QStringLiteral("calibrationToggle"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 66);"));
    column->addWidget(line);
    bar = new QProgressBar(this);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    column->addWidget(bar);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch(1);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("toggleButton"));
    button_->setToolTip(tooltip);
    button_->setIconSize(QSize(64, 64));
    button_->setAutoRaise(true);
    connect(button_, &QToolButton::clicked, this, [this] { toggleCalibration(); });
    row->addWidget(button_, 0, Qt::AlignCenter);
    // This slot and the stretch before the button have the same factor, which keeps the button
    // near the middle even when the slot is empty.
    auto* slot = new QHBoxLayout;
    slot->addStretch(1);
    if (extraButton) {
        // From here on the button belongs to this widget and is deleted with it.
        extraButton->setParent(this);
        slot->addWidget(extraButton);
    }
    slot->addStretch(1);
    row->addLayout(slot, 1);
    column->addLayout(row);
    // The widget may be built while a calibration is already under way; it then joins in and ticks
    // at once.
    if (analysis.calibrating) {
        running_ = true;
        startTimer();
    }
    updateProgress();
}

CalibrationToggle::~CalibrationToggle()
{
    stopTimer();
}

void CalibrationToggle::startTimer()
{
    // Zero means no task. A second task would overwrite the id of the first, which could then no
    // longer be cancelled.
    if (timer)
        return;
    QPointer<CalibrationToggle> self(this);
    timer = scheduler.schedulePeriodic(tickPeriod, [self] {
        if (self)
            self->updateProgress();
    });
}

void CalibrationToggle::stopTimer()
{
    if (timer)
        scheduler.cancel(timer);
    timer = 0;
}

void CalibrationToggle::updateProgress()
{
    // The calibration may have stopped elsewhere: the bar, the icon and the timer follow it.
    running_ = analysis.calibrating;
    // This can happen inside the timer's own tick, which then cancels its task.
    if (!running_)
        stopTimer();
    progress_ = running_ ? calibrationProgress(analysis, inputIndex) : 0.0;
    showState();
}

void CalibrationToggle::showState()
{
    button_->setIcon(toggleIcon(running_));
    bar->setVisible(running_);
    // The bar counts in thousandths: a progress of 0.425 becomes 425.
    bar->setValue(static_cast<int>(std::lround(progress_ * 1000)));
}

void CalibrationToggle::toggleCalibration()
{
    // Asks the analysis and not running_, which can lag behind it by up to a tick of 250 ms.
    if (analysis.calibrating) {
        analysis.stopCalibration();
    } else if (!analysis.running) {
        const AppLocalizations& l = context ? context->localizations() : AppLocalizations::english();
        std::string text = startRefusal ? startRefusal() : std::string();
        if (text.empty())
            text = localized(l, "Sensor status error.", "传感器状态错误");
        if (context)
            showMessage(*context, text);
        else
            consoleLine(text);
    } else {
        analysis.startCalibration();
        // If the start did not take effect, updateProgress() below finds calibrating false and
        // stops the timer again.
        startTimer();
    }
    updateProgress();
    // Called last, so the callback finds running() and progress() up to date; a refused start gets
    // here as well.
    if (onToggled)
        onToggled();
}

} // namespace sonvarex::ui

#include "moc_CalibrationToggle.cpp"
