#pragma once
// The record review page without widgets: the detail window and page size, the channel, the marks with the A-B
// choice, and what the record actions need to know before they touch a file (the range to cut, the new record,
// the name check, the export target).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/record/RecordChannels.h"
#include "engine/record/RecordLevelJob.h"
#include "engine/record/RecordSpectrogramJob.h"
#include "model/AppLocalizations.h"
#include "model/DateTime.h"
#include "model/RecordInfo.h"
#include "storage/FileIo.h"

namespace sonvarex {
class RecordStore;
}

namespace sonvarex::ui {

// Milliseconds of a frame index at a rate, truncated: 0 for a rate or frame below 1, never overflowing.
std::int64_t frameMilliseconds(std::int64_t frame, int rate);
// The local time t seconds after start, truncated to whole milliseconds; a negative or non-finite t counts as 0.
LocalDateTime timeAfter(const LocalDateTime& start, double seconds);
// "%02d:%02d:%02d.%03d" of the time of day.
std::string clockText(const LocalDateTime& t);

enum class AddMarkOutcome { added, emptyName, taken, notSaved };

// What a new mark came to: added, refused, or not saved (saved then says why, and the marks are as they were).
struct MarkEdit {
    AddMarkOutcome outcome = AddMarkOutcome::added;
    WriteOutcome saved;
};

// "The mark could not be saved: <cause>." in the page's language, for an edit of the marks whose save failed.
std::string markNotSavedText(const AppLocalizations& localizations, const WriteOutcome& failed);

// What the page shows of the record: its waveform, or the spectrogram of the whole record.
enum class ReviewView { waveform, spectrogram };

// The marks as the spectrogram shows them, in seconds from the record's start: a line at every mark, and the
// A-B span shaded where A or B is chosen (from A, or the start, to B, or the end).
struct SpectrogramMarks {
    std::vector<double> lines;
    std::optional<std::pair<double, double>> span;
};


class RecordReviewState {
public:
    RecordReviewState(RecordStore& store, RecordInfoPtr record);

    RecordStore& store;
    const RecordInfoPtr record;

    int channel = 0;
    double position = 0.0;
    double windowEnd = 1.0;
    double pageSize = 1.0;

    // Told when the detail window, the A-B choice or the channel changed (the charts follow).
    std::function<void(double start, double end)> onWindowChanged;
    std::function<void(double a, double b)> onSelectionChanged;
    std::function<void(int channel)> onChannelChanged;

    // (stop - start) truncated to whole seconds; never negative.
    int recordLengthSeconds() const;
    // -1 when unset.
    double markATime() const;
    double markBTime() const;

    std::string positionText(const AppLocalizations& localizations) const;
    std::string pageSizeText(const AppLocalizations& localizations) const;
    // "Input 1", or "Input 1 (g)" with the unit of the channel's device sensitivity ("FS" for full scale).
    std::string captionText(const AppLocalizations& localizations) const;
    // A channel's device sensitivity: the record's own, or for a channel its entry holds none for (an older
    // list) the one its file gives, as the replay reads it; none when neither is known.
    std::optional<DigitalSensitivity> channelSensitivity(std::size_t channel) const;

    void setReviewWindow(double a, double b);
    void onPositionChanged(double value);
    void onPageSizeChanged(double value);
    void selectReviewChannel(int index);

    // Marks. A segment is named by its place in the record's list.
    std::string defaultMarkName() const;
    // Each edit of the marks is made on a copy of the record and taken in only once the list was saved: a failed
    // save leaves the marks as they were, on screen and in the file, and the outcome says why. An edit that
    // changes nothing (no such segment, an empty name) saves nothing and counts as saved.
    // A new mark at the position.
    MarkEdit addMark(const std::string& name);
    WriteOutcome renameMark(std::size_t segment, const std::string& name);
    WriteOutcome deleteMark(std::size_t segment);
    void toggleMarkAB(std::size_t segment);
    bool isMarkA(std::size_t segment) const;
    bool isMarkB(std::size_t segment) const;

    // The replay's first frame and end frame (-1: the end of the data).
    std::pair<std::int64_t, std::int64_t> replayRange() const;

    // The record's WAV file.
    std::filesystem::path recordFilePath() const;

    // What "Extract" cuts: frames [a, b) of the file, or none without marks, an unreadable file, or b <= a.
    struct ExtractRange {
        std::int64_t a = 0;
        std::int64_t b = 0;
        std::string fromText; // "From: Seg 1 (2024-03-05 10:15:32)"
        std::string toText;
    };
    std::optional<ExtractRange> extractRange(const AppLocalizations& localizations) const;
    // A new file name in the records folder: the milliseconds since 1970 and ".wav", later where one is taken.
    std::filesystem::path extractDestination(std::int64_t epochMilliseconds) const;
    // The record listing the cut, with this record's sensor, rate, format and sensitivities.
    RecordInfoPtr extractedRecord(const ExtractRange& range, const std::string& name,
                                  const std::string& dataFile) const;

    // Why a new name is refused, or none when it may be used: blank, unchanged, nothing left for a file name,
    // or the name of another record.
    std::optional<std::string> renameRefusal(const AppLocalizations& localizations, const std::string& name) const;

    // The view. Choosing the spectrogram asks for its computation (true) unless one is kept.
    ReviewView view = ReviewView::waveform;
    bool chooseView(ReviewView chosen);
    // What the spectrogram's job is given to fill a chart of pixelColumns x pixelRows pixels: a column per pixel,
    // and per input a lane of rows (the inputs, up to eight, share the height, each less its caption and 8
    // at least) over the spectrum view's frequencies for the FFT's frames at the record's rate, its rule for the
    // frame length ("lines" 0 included).
    struct SpectrogramPlan {
        int columns;
        SpectrogramRows rows;
    };
    // None when the lines leave no frequency to show at the record's rate: spectrogramFailure then says so and
    // the view is the waveform again.
    std::optional<SpectrogramPlan> planSpectrogram(int pixelColumns, int pixelRows, const AnalysisSettings& settings,
                                                   const PreferencesStore& preferences,
                                                   const AppLocalizations& localizations);
    // Starts a planned job over the record's file, with the settings and preferences it was planned with.
    void startSpectrogram(RecordSpectrogramJob& job, const AnalysisSettings& settings,
                          const PreferencesStore& preferences) const;
    // The end of the spectrogram's computation: done keeps it (with its rows) for as long as the page is open;
    // a cancel or a failure returns to the waveform, a failure (or a record of no whole frame) with its cause in
    // the page's language.
    void spectrogramEnded(const RecordSpectrogramJob& job, const SpectrogramRows& rows,
                          const AppLocalizations& localizations);
    std::function<void(ReviewView view)> onViewChanged;
    std::optional<RecordSpectrogram> spectrogram;
    std::optional<SpectrogramRows> spectrogramRows;
    // "Cannot show the spectrogram: <cause>" after a failure, until the next computation.
    std::string spectrogramFailure;
    // The seconds the spectrogram's columns cover: its whole frames.
    double spectrogramSeconds() const;
    SpectrogramMarks spectrogramMarks() const;
    // What the computed spectrogram's levels are, after its first input ("dB re 1 um/s^2, peak", "dBFS, peak");
    // empty before it is computed.
    std::string spectrogramLevelUnit(const AppLocalizations& l, const PreferencesStore& preferences) const;

    // Whether a channel reads as sound (a microphone's): the details then carry the sound level meter's
    // readouts over the whole record.
    bool carriesSoundLevels() const;
    // The readouts per channel once computed for the details, kept while the page is open; none before, or
    // after a cancel or a failure.
    std::optional<std::vector<std::optional<RecordSoundLevels>>> soundLevels;
    // Why the last computation gave no readouts (its failure, or a cancel), in the page's language; empty after
    // one that gave them.
    std::string soundLevelFailure;
    // The end of the readouts' computation: done keeps them; a cancel or a failure keeps none (the next details
    // compute again) and says why.
    void soundLevelsEnded(const RecordLevelJob& job, const AppLocalizations& localizations);

    // The details dialog's rows: label and value; with the readouts, LAeq, LAFmax, LASmax and LCpeak, a line
    // per channel that has them ("Input 2: 91.0 dB(A)" for a record of several channels).
    std::vector<std::pair<std::string, std::string>> detailRows(const AppLocalizations& localizations) const;

private:
    void selectionChanged();
    // The record with the change, written through the store and then taken in; a failure to reach the data
    // folder counts as a failed save.
    WriteOutcome saveEdited(RecordInfo edited);

    // The channels as the record's file gives them, read from its header once.
    RecordChannels fileChannels;
    std::optional<std::size_t> segmentOf(const std::optional<RecordSegment>& mark) const;
};

} // namespace sonvarex::ui
