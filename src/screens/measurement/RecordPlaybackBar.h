#pragma once
// The control strip of the playback pages: a play/stop button that starts and stops the record analysis, and
// a waveform strip of the replayed range with a red band that follows the playback position.

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "engine/Scheduler.h"
#include "engine/record/RecordAnalysis.h"
#include "model/AppLocalizations.h"

namespace sonvarex::ui {

class RecordWaveformChart;

// What the bar shows of a record analysis, in seconds of record time. Never divides by a zero rate and never
// goes negative.
struct PlaybackBarRange {
    double start = 0.0;    // the range's first frame
    double end = 0.0;      // its end frame, or the record's duration while the end is unset
    double position = 0.0; // the next frame to replay
    // The red band's width: the range in whole seconds / 250, at least 0.125 s.
    double bandWidth = 0.125;
};
PlaybackBarRange playbackBarRange(const RecordAnalysis& analysis);

// The round play/stop button: a play mark while stopped, a stop mark while playing.
class PlaybackButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlaybackButton(QWidget* parent = nullptr);
    void setPlaying(bool playing);
    bool playing() const { return playing_; }
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool playing_ = false;
};

class RecordPlaybackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};

    // A negative channel shows channel 0. The analysis and the scheduler must outlive the bar.
    RecordPlaybackBar(RecordAnalysis& analysis, bool landscape, int channel, Scheduler& scheduler,
                      const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~RecordPlaybackBar() override;

    // Starts the replay (and the band's refresh) when stopped, stops it when playing.
    void togglePlayback();
    // Brings the strip and the button up to date with the analysis.
    void rebuild();
    // The channel the strip shows (a negative one shows channel 0).
    void setChannel(int channel);

    // Runs the button's action at the page's UI boundary, which shows what it raises; without it the text
    // goes to the console.
    std::function<void(const std::function<void()>&)> guarded;
    // After the button started or stopped the replay.
    std::function<void()> changed;

    int channel() const { return channel_; }
    RecordWaveformChart* chart() const { return chart_; }
    PlaybackButton* button() const { return button_; }
    bool refreshing() const { return refreshTimer.has_value(); }

private:
    // Starts the refresh while the analysis replays; one at most.
    void followReplay();

    RecordAnalysis& analysis;
    int channel_;
    Scheduler& scheduler;
    RecordWaveformChart* chart_ = nullptr;
    PlaybackButton* button_ = nullptr;
    std::optional<Scheduler::TaskId> refreshTimer;
};

} // namespace sonvarex::ui
