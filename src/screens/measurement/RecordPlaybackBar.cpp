/*
 * Turns the state of a RecordAnalysis into a waveform strip with a moving band and a play/stop
 * button. playbackBarRange converts frame numbers to seconds, and rebuild() pushes the result to
 * the chart and the button. While a replay is followed, a periodic task on the scheduler calls
 * rebuild() every 250 ms; followReplay() starts that task, and togglePlayback() or the destructor
 * cancels it. A button press runs togglePlayback(), through guarded when the page has set it, and
 * then calls changed.
 */
#include "screens/measurement/RecordPlaybackBar.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <exception>

#include "charts/RecordWaveformChart.h"
#include "model/Console.h"
#include "model/DateTime.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

PlaybackBarRange playbackBarRange(const RecordAnalysis& analysis)
{
    PlaybackBarRange range;
    const RecordInfo& record = *analysis.record;
    // Without a usable rate the defaults are returned: start, end and position 0, band 0.125.
    if (record.freq <= 0)
        return range;
    const double rate = record.freq;
    // A record whose stop lies before its start counts as 0 s long.
    const double duration = std::max(0.0, static_cast<double>(microsecondsBetween(record.start, record.stop)) / 1e6);
    range.start = static_cast<double>(std::max<std::int64_t>(analysis.startFrame, 0)) / rate;
    // Only a negative end frame means unset; 0 is taken as a real end.
    range.end = analysis.endFrame >= 0 ? static_cast<double>(analysis.endFrame) / rate : duration;
    range.position = static_cast<double>(std::max<std::int64_t>(analysis.currentFrame, 0)) / rate;
    // Whole milliseconds, then whole seconds; an end not yet known counts as the record's duration.
    const double milliseconds = std::trunc((range.end - range.start) * 1000.0);
    const double seconds = std::max(0.0, std::trunc(milliseconds / 1000.0));
    // A range of 60.5 s counts as 60, so the band is 60 / 250 = 0.24 s. Up to 31 whole seconds (31
    // / 250 = 0.124) the minimum of 0.125 applies.
    range.bandWidth = seconds / 250.0 > 0.125 ? seconds / 250.0 : 0.125;
    return range;
}

PlaybackButton::PlaybackButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("playbackButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(64, 64);
}

void PlaybackButton::setPlaying(bool playing)
{
    // rebuild() calls this on every refresh, so an unchanged state must not cause a repaint.
    if (playing == playing_)
        return;
    playing_ = playing;
    update();
}

void PlaybackButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // QRectF gives the true middle, (32, 32) for the fixed size; QRect::center() would round to
    // (31, 31).
    const QPointF centre = QRectF(rect()).center();
    // The ring of the icon size, the red mark of 24 over it.
    painter.setPen(QPen(QColor(0x75, 0x75, 0x75), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 26.0, 26.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(redColor);
    if (playing_) {
        painter.drawRect(QRectF(centre.x() - 8, centre.y() - 8, 16, 16));
    } else {
        QPainterPath play;
        play.moveTo(centre.x() - 7, centre.y() - 10);
        play.lineTo(centre.x() + 10, centre.y());
        play.lineTo(centre.x() - 7, centre.y() + 10);
        play.closeSubpath();
        painter.drawPath(play);
    }
    // The widget paints itself entirely, so keyboard focus shows only through this circle. Its
    // radius of 30 lies outside the ring and still fits the half width of 32.
    if (hasFocus()) {
        painter.setPen(QPen(primaryColor, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 30.0, 30.0);
    }
}

RecordPlaybackBar::RecordPlaybackBar(RecordAnalysis& analysis, bool landscape, int channel, Scheduler& scheduler,
                                     const AppLocalizations& localizations, QWidget* parent)
    : QWidget(parent), analysis(analysis), channel_(std::max(channel, 0)), scheduler(scheduler)
{
    setObjectName(QStringLiteral("playbackBar"));
    const PlaybackBarRange range = playbackBarRange(analysis);
    RecordWaveformSetup setup;
    setup.channel = channel_;
    setup.reloadOnRange = false;
    setup.viewStart = range.start;
    setup.viewEnd = range.end;
    setup.showMarks = false;
    chart_ = new RecordWaveformChart(scheduler, localizations, analysis.record, setup, this);
    chart_->setObjectName(QStringLiteral("playbackStrip"));
    chart_->setFixedHeight(32);
    button_ = new PlaybackButton(this);
    // Without guarded the exception is caught here, because it must not escape into Qt's event
    // loop.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        const auto action = [this] { togglePlayback(); };
        if (guarded) {
            guarded(action);
        } else {
            try {
                action();
            } catch (const std::exception& e) {
                consoleLine(e.what());
            }
        }
        // Reached after a caught failure too, so the page can show the state the analysis was left
        // in.
        if (changed)
            changed();
    });

    if (landscape) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout;
        column->addStretch(1);
        column->addWidget(button_, 0, Qt::AlignHCenter);
        column->addStretch(1);
        row->addLayout(column);
        row->addWidget(chart_, 1);
    } else {
        button_->setToolTip(localizedText(localizations, "Record ON/OFF", "开始或停止记录"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(chart_);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(button_);
        row->addStretch(1);
        column->addLayout(row);
    }
    // A bar made anew during a replay (another view or layout) takes the refresh over.
    followReplay();
    // Fills the strip and the button once even when nothing is replaying and no refresh runs.
    rebuild();
}

// A set refreshTimer means the task is still scheduled, also after a replay that ended by itself;
// the next start then keeps using it.
void RecordPlaybackBar::followReplay()
{
    // The refresh keeps running after the replay ends by itself, so the band and the button follow.
    if (analysis.running && !refreshTimer)
        refreshTimer = scheduler.schedulePeriodic(refreshPeriod, [this] { rebuild(); });
}

RecordPlaybackBar::~RecordPlaybackBar()
{
    // The task captures this, so it must not outlive the bar.
    if (refreshTimer)
        scheduler.cancel(*refreshTimer);
}

void RecordPlaybackBar::rebuild()
{
    const PlaybackBarRange range = playbackBarRange(analysis);
    chart_->setRange(range.start, range.end);
    // The band begins at the position and reaches ahead of it; near the end of the range it may
    // extend past range.end.
    chart_->setWindow(range.position, range.position + range.bandWidth);
    chart_->setChannel(channel_);
    button_->setPlaying(analysis.running);
}

void RecordPlaybackBar::setChannel(int channel)
{
    channel_ = std::max(channel, 0);
    chart_->setChannel(channel_);
    // The page refreshes the bar after it started the replay itself.
    followReplay();
}

void RecordPlaybackBar::togglePlayback()
{
    // The analysis's own flag decides, not the button's look, so a press after a replay that ended
    // by itself starts a new one.
    if (!analysis.running) {
        if (analysis.startPlayback())
            followReplay();
    } else {
        analysis.stopPlayback();
        if (refreshTimer) {
            scheduler.cancel(*refreshTimer);
            // followReplay() schedules only while this is empty; a cancelled id left here would
            // keep the next replay from being refreshed.
            refreshTimer.reset();
        }
    }
    // Shows the new state at once, also when startPlayback() returned false.
    rebuild();
}

} // namespace sonvarex::ui

#include "moc_RecordPlaybackBar.cpp"
