/*
 * Runs one analysis page without its window, over either a live sensor or a record being played
 * back; which of live_ and playback_ is set decides nearly every branch. Opening starts or
 * prepares the analysis and builds the value list, and closing stops it and silences the page.
 * Input selection feeds the charts, the spectrogram and the survey history, so all of them follow
 * the same tab. Settings changes go through an edit that is committed to storage, with failures
 * told to the user, and changes of state reach the page through notify().
 */
#include "screens/measurement/AnalysisPageState.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "charts/SpectrogramLevelUnit.h"
#include "engine/analysis/AcousticLiveAnalysis.h"
#include "engine/analysis/AnalysisCaptions.h"
#include "engine/analysis/AcquisitionStops.h"
#include "engine/analysis/LevelMeters.h"
#include "forms/NumberInput.h"
#include "model/Console.h"
#include "model/EnumerationLabels.h"
#include "model/FailureCause.h"
#include "storage/AnalysisSettingsStore.h"

namespace sonvarex::ui {

namespace {

// Intervals are a second at the shortest: their rows reach the disk within a quarter of one.
constexpr std::chrono::milliseconds surveyFollowPeriod{250};

ValueList valueListOf(AnalysisKind kind, const ValueListSource& source, const ChainList& chains)
{
    switch (kind) {
    case AnalysisKind::vibration:
        return buildFftValueList(source, chains);
    case AnalysisKind::acoustic:
        return buildCpbValueList(source);
    }
    throw std::logic_error("no value list for this analysis kind");
}

// Returns a reference into the settings passed in, so a cursor pushed onto it lands in that
// object, which for addCursor is the candidate of a running edit.
std::vector<ChartCursor>& cursorsOf(AnalysisKind kind, AnalysisSettings& settings)
{
    switch (kind) {
    case AnalysisKind::vibration:
        return settings.fftCursors;
    case AnalysisKind::acoustic:
        return settings.cpbCursors;
    }
    throw std::logic_error("no cursors for this analysis kind");
}

// The live analysis's line of rate, format and settings, as the page kind writes it.
std::string formatCaption(AnalysisKind kind, const AppLocalizations& l, const LiveAnalysis& live)
{
    switch (kind) {
    case AnalysisKind::vibration:
        return fftCaption(l, live);
    case AnalysisKind::acoustic:
        return cpbCaption(l, live);
    }
    return {};
}

// After the Options the acoustic playback page plays again; the vibration playback page stays stopped.
bool replaysAfterOptions(AnalysisKind kind)
{
    switch (kind) {
    case AnalysisKind::acoustic:
        return true;
    case AnalysisKind::vibration:
        return false;
    }
    return false;
}

} // namespace

AnalysisPageState::AnalysisPageState(AnalysisKind kind, PageEnvironment environment, SensorPtr sensor,
                                     DeviceMonitor& monitor, std::shared_ptr<RecordStore> records)
    : kind_(kind), environment(environment), sensor_(std::move(sensor)), monitor(&monitor)
{
    // The check reads the member because the argument has already been moved from.
    if (!sensor_)
        throw std::invalid_argument("an analysis page needs a sensor");
    // The recorder has to exist before the analysis, which is handed the same shared object;
    // isPageBusy later reads its recording flag.
    recorder_ = std::make_shared<Recorder>(recordModeOf(kind));
    switch (kind) {
    case AnalysisKind::acoustic:
        live_ = std::make_unique<AcousticLiveAnalysis>(sensor_, recorder_, chainKindOf(kind), std::move(records),
                                                       environment.scheduler);
        break;
    case AnalysisKind::vibration:
        live_ = std::make_unique<LiveAnalysis>(sensor_, recorder_, chainKindOf(kind), std::move(records),
                                               environment.scheduler);
        break;
    }
    // Comes last because it asks for chains(), which goes through live_ and would fall to the
    // unset playback_ if the analysis were not made yet.
    listenForSpectrogram();
}

AnalysisPageState::AnalysisPageState(AnalysisKind kind, PageEnvironment environment,
                                     std::shared_ptr<PlaybackAnalysis> playback)
    : kind_(kind), environment(environment), playback_(std::move(playback))
{
    if (!playback_)
        throw std::invalid_argument("a playback page needs a record analysis");
    listenForSpectrogram();
}

AnalysisPageState::~AnalysisPageState()
{
    spectrogramFeed.end();
    // close() can throw, and an exception leaving a destructor would end the program, so it goes
    // to the console. If the page was closed before, close() returns at once.
    try {
        close();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
}

// Before a context is set, or without one, texts are English, so messages can be made at any time
// in the page's life.
const AppLocalizations& AnalysisPageState::texts() const
{
    return context ? context->localizations() : AppLocalizations::english();
}

void AnalysisPageState::report(const std::string& text)
{
    if (context)
        showMessage(*context, text);
    else
        consoleLine(text);
}

// Does nothing once the page is closed, so the stop and the last survey write inside close()
// cannot call back into a page that is going away.
void AnalysisPageState::notify()
{
    if (changed && !closed)
        changed();
}

std::string AnalysisPageState::caption() const
{
    return playback_ ? playback_->caption(kind_, texts()) : std::string();
}

// The constructors leave one of the two analyses set, so the fallback to playback_ needs no check.
// Positions in this list are the input indexes used throughout.
const ChainList& AnalysisPageState::chains() const
{
    return live_ ? live_->chains : playback_->chains();
}

// Live pages show only the enabled inputs, so the indexes may have gaps, such as 0 and 2; a
// playback page shows every channel of the record from 0 up.
std::vector<int> AnalysisPageState::shownInputs() const
{
    if (live_)
        return enabledChannelIndexes(*sensor_);
    std::vector<int> inputs;
    for (int i = 0; i < playback_->channelCount(); ++i)
        inputs.push_back(i);
    return inputs;
}

std::string AnalysisPageState::pageName() const
{
    if (live_)
        return sensor_->name.empty() ? defaultSensorName(*sensor_) : sensor_->name;
    return playback_->recordName();
}

// A live page is busy only while it records, not while it merely analyses; a playback page is busy
// while it plays. This matches the two wordings of leaveQuestion().
bool AnalysisPageState::isPageBusy() const
{
    if (live_)
        return recorder_ && recorder_->isRecording;
    return playback_->running();
}

bool AnalysisPageState::isAnalysisRunning() const
{
    return live_ ? live_->running : playback_ && playback_->running();
}

std::string AnalysisPageState::leaveQuestion() const
{
    const AppLocalizations& l = texts();
    return live_ ? std::string(localized(l, "Stop recording and exit?", "停止记录并退出?"))
                 : std::string(localized(l, "Stop analysis and exit?", "停止分析并退出?"));
}

// Joins the non-empty parts with a comma, so "A", "" and "C" give "A, C". The sensor's error text
// is left out on a playback page.
std::string AnalysisPageState::pageMessage() const
{
    std::string text = infoText;
    const auto join = [&text](const std::string& more) {
        if (!more.empty())
            text = text.empty() ? more : text + ", " + more;
    };
    if (live_)
        join(errorText);
    join(surveyLogText);
    return text;
}

// Gives one entry for each input of a conditioner, disabled ones and null links included, so
// positions match the sensor's inputs. Other sensors and playback give an empty list.
std::vector<TransducerPtr> AnalysisPageState::legendTransducers() const
{
    if (!live_ || sensor_->deviceType != DeviceType::Conditioner)
        return {};
    // An input without a link (a stored conditioner read from an older file) shows as "--" rather than
    // failing every rebuild of the page.
    std::vector<TransducerPtr> transducers;
    for (const InputChannel& input : sensor_->inputs)
        transducers.push_back(input.sensitivity.transducer ? input.sensitivity.transducer->transducer : nullptr);
    return transducers;
}

// Returns an input index, not a tab position: with inputs 0 and 2 shown, tab 1 gives 2. The value
// -1 means all shown inputs together, so callers must test for it before indexing.
std::optional<int> AnalysisPageState::selectedInputIndex() const
{
    const std::vector<int> inputs = shownInputs();
    // A page without a shown input selects nothing rather than a position in an empty list.
    if (inputs.empty())
        return std::nullopt;
    if (allInputsTogether())
        return -1;
    // The tab may be left over from a time with more inputs: tab 5 with two inputs is clamped to
    // 1, the last one. The empty list was ruled out above, so the upper bound is never below 0.
    const int tab = std::clamp(selectedTab, 0, static_cast<int>(inputs.size()) - 1);
    return inputs[static_cast<std::size_t>(tab)];
}

// Collects pointers into the chains, which stay owned by the analysis, so the result must not
// outlive them. A vibration chain adds a scope and an FFT, an acoustic one a scope and a CPB, and
// other chains add nothing.
ChartAnalyzers AnalysisPageState::chartAnalyzers() const
{
    ChartAnalyzers analyzers;
    const ChainList& all = chains();
    const auto selected = selectedInputIndex();
    if (all.empty() || !selected)
        return analyzers;
    auto append = [&](const ProcessingChain* chain) {
        visitChain(*chain, Overloaded{[&](const VibrationChain& v) {
                                          analyzers.scopes.push_back(&v.scope);
                                          analyzers.ffts.push_back(&v.fft);
                                      },
                                      [&](const AcousticChain& a) {
                                          analyzers.scopes.push_back(&a.scope);
                                          analyzers.cpbs.push_back(&a.cpb);
                                      },
                                      [](const CalibrationChain&) {}, [](OtherChain) {}});
    };
    const int i = *selected;
    // An index of -1, or one past the chains, falls through to the branch that gathers several
    // inputs.
    if (i >= 0 && static_cast<std::size_t>(i) < all.size()) {
        append(all[static_cast<std::size_t>(i)].get());
        return analyzers;
    }
    // A live analysis may hold chains of disabled inputs, so these are filtered by the sensor; a
    // record's chains are all shown.
    if (live_) {
        std::vector<const ProcessingChain*> perInput;
        for (const auto& chain : all)
            perInput.push_back(chain.get());
        for (const ProcessingChain* chain : enabledChains(*sensor_, perInput))
            append(chain);
    } else {
        for (const auto& chain : all)
            append(chain.get());
    }
    return analyzers;
}

void AnalysisPageState::open()
{
    if (live_) {
        // The listener and the survey timer are each made only when absent, so opening again does
        // not register them twice.
        if (!deviceListener) {
            deviceListener = std::make_shared<DeviceListener>([this] { handleSensorLost(); });
            monitor->addListener(deviceListener);
        }
        startIfMicrophoneAllowed();
    } else {
        // Playback is only configured here and its value list built; playing starts with
        // startAnalysis().
        try {
            playback_->configure();
            buildValueList();
        } catch (const std::exception& e) {
            report(e.what());
        }
    }
    if (!surveyTimer && kind_ == AnalysisKind::acoustic)
        surveyTimer = environment.scheduler.schedulePeriodic(surveyFollowPeriod, [this] { followSurveys(); });
    // A failure to read the preferences or hold the wake lock goes to the console only, so the
    // page still opens.
    try {
        if (getPreferences().wakelock)
            environment.wakeLock.enable();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
}

// Without the permission nothing is started and the reason is left in errorText, which
// pageMessage() shows.
void AnalysisPageState::startIfMicrophoneAllowed()
{
    if (isPermissionGranted(environment.permissions, Permission::microphone)) {
        startAnalysis();
        return;
    }
    errorText = localized(texts(), "Data can't be acquired for microphone permission is not granted.",
                          "录音权限未授权，因此无法采集数据。");
    notify();
}

void AnalysisPageState::startAnalysis()
{
    try {
        if (live_)
            live_->startAcquisition();
        else
            playback_->startPlayback();
        // The list is built after the start, so it is made from the chains as the start left them.
        buildValueList();
        // The caption is shown only when the live analysis reports a changed format; otherwise a
        // caption from an earlier start is cleared.
        if (live_ && live_->formatChanged)
            infoText = formatCaption(kind_, texts(), *live_);
        else
            infoText.clear();
    } catch (const std::exception& e) {
        report(e.what());
    }
    notify();
}

void AnalysisPageState::stopAnalysis()
{
    try {
        if (live_)
            live_->stopAcquisition();
        else
            playback_->stopPlayback();
    } catch (const std::exception& e) {
        report(e.what());
    }
    // What finished before the stop is written before a restart or the page's end can start a new run.
    followSurveys();
}

// The change is made on the edit's candidate and then committed. A failed commit is told to the
// user and returned as false, while an exception from the change itself passes to the caller.
bool AnalysisPageState::editSettings(const std::function<void(AnalysisSettings&)>& change)
{
    AnalysisSettingsEdit edit;
    change(edit.candidate());
    const WriteOutcome written = edit.commit();
    if (!written)
        tellSettingsNotSaved(written.failure());
    return static_cast<bool>(written);
}

void AnalysisPageState::tellSettingsNotSaved(const std::exception& failure)
{
    report(settingsNotSavedText(texts(), failure));
}

// Stops first, which also writes the finished survey intervals, and then sets the error text so
// that the final notify shows it.
void AnalysisPageState::handleSensorLost()
{
    stopAnalysis();
    errorText = localized(texts(), "Sensor lost", "传感器已断开连接");
    notify();
}

void AnalysisPageState::afterOptions(PreferencesEdit& preferences, AnalysisSettingsEdit& settings)
{
    // Another rate, frame or unit makes other rows and levels.
    spectrogramFeed.drop();
    // Each file on its own: a failed first save must not keep the second from being written.
    for (const WriteOutcome& written : {preferences.commit(), settings.commit()})
        if (!written)
            report(settingsNotSavedText(texts(), written.failure()));
    // A live page always starts again. On playback only the kind that replays does so; the other
    // just rebuilds its value list from the new settings.
    if (live_ || replaysAfterOptions(kind_))
        startAnalysis();
    else
        buildValueList();
}

void AnalysisPageState::afterTriggers(AnalysisSettingsEdit& settings)
{
    if (const WriteOutcome written = settings.commit(); !written)
        report(settingsNotSavedText(texts(), written.failure()));
    // A playback page only saves the triggers; a live one starts again to take them up.
    if (live_)
        startAnalysis();
}

void AnalysisPageState::close()
{
    if (closed)
        return;
    // Set before anything is stopped, so that a second call returns at once and notify() stays
    // silent during the rest.
    closed = true;
    spectrogramFeed.end();
    // The listener goes before the stop, so a sensor lost meanwhile does not call
    // handleSensorLost() on a closing page.
    if (deviceListener && monitor) {
        monitor->removeListener(deviceListener);
        deviceListener.reset();
    }
    // Stopping also follows the surveys a last time, so cancelling the timer afterwards loses no
    // finished interval.
    stopAnalysis();
    if (surveyTimer) {
        environment.scheduler.cancel(*surveyTimer);
        surveyTimer.reset();
    }
    WakelockHelper::disableWakelock(environment.wakeLock);
    fullScreen = false;
}

void AnalysisPageState::buildValueList()
{
    try {
        preferences = &getPreferences();
        AnalysisSettings& settings = getAnalysisSettings();
        // The callback saves a change made through the list and then builds the list again from
        // the settings as they now stand.
        ValueListSource source{texts(), *preferences, settings, [this](const SettingsChange& change) {
                                   editSettings(change);
                                   buildValueList();
                               }};
        // Assigned only once the new list is complete, so an exception keeps the previous one.
        valueList = valueListOf(kind_, source, chains());
    } catch (const std::exception& e) {
        report(e.what());
    }
    notify();
}

// Text that is not a number changes nothing and leaves a line on the console. A valid position is
// added to the cursors of this page's kind, and the list is rebuilt to include it.
void AnalysisPageState::addCursor(const std::string& text)
{
    const auto x = parseDecimalText(text);
    if (!x) {
        consoleLine("Add Cursor: not a number: " + text);
        return;
    }
    try {
        ChartCursor cursor;
        cursor.x = *x;
        editSettings([&](AnalysisSettings& settings) { cursorsOf(kind_, settings).push_back(cursor); });
        buildValueList();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
}

void AnalysisPageState::restartSoundLevelMeters()
{
    // Finished intervals are written first, because restarting the meters begins their surveys
    // anew.
    followSurveys();
    for (const auto& chain : chains())
        if (auto* acoustic = chainAs<AcousticChain>(*chain))
            acoustic->levelMeter.restart();
    notify();
}

// Runs from the timer, after each stop and before a meter restart. Each log belongs to the chain
// at the same position, and chains that are not acoustic are passed over.
void AnalysisPageState::followSurveys()
{
    try {
        const ChainList& all = chains();
        // The logs only grow in number, so an existing log keeps its place and its state between
        // calls.
        if (surveyLogs.size() < all.size())
            surveyLogs.resize(all.size());
        std::string failure;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto* acoustic = chainAs<AcousticChain>(*all[i]);
            if (!acoustic)
                continue;
            // Every log is written even after one failed: the others' disks may hold.
            const WriteOutcome written = surveyLogs[i].follow(acoustic->levelMeter.survey);
            if (!written && failure.empty())
                failure = surveyLogFailureText(texts(), written.failure());
        }
        // An unchanged outcome ends here, which spares the page a rebuild at each tick, four times
        // a second. When writing works again the failure is empty, differs from the old text and
        // so clears it.
        if (failure == surveyLogText)
            return;
        surveyLogText = failure;
    } catch (const std::exception& e) {
        consoleLine(e.what());
        return;
    }
    notify();
}

std::vector<std::filesystem::path> AnalysisPageState::surveyLogPaths() const
{
    std::vector<std::filesystem::path> paths;
    for (const SurveyLog& log : surveyLogs)
        paths.push_back(log.path());
    return paths;
}

// The order is that of the tabs. Only the acoustic page has the survey history and only the
// vibration page the spectrogram.
std::vector<AnalysisView> AnalysisPageState::views() const
{
    switch (kind_) {
    case AnalysisKind::acoustic:
        return {AnalysisView::time, AnalysisView::spectrum, AnalysisView::history};
    case AnalysisKind::vibration:
        return {AnalysisView::time, AnalysisView::spectrum, AnalysisView::spectrogram};
    }
    return {AnalysisView::time};
}

bool AnalysisPageState::hasView(AnalysisView shown) const
{
    const std::vector<AnalysisView> all = views();
    return std::find(all.begin(), all.end(), shown) != all.end();
}

// A view the kind does not have becomes the time view: asking a vibration page for the history
// shows the time chart.
void AnalysisPageState::setView(AnalysisView next)
{
    view = hasView(next) ? next : AnalysisView::time;
    notify();
}

void AnalysisPageState::setSelectedTab(int tab)
{
    selectedTab = tab;
    notify();
}

std::shared_ptr<const Spectrogram> AnalysisPageState::spectrogram() const
{
    const auto input = spectrogramInput();
    if (!input || *input < 0)
        return nullptr;
    return spectrogramFeed.of(static_cast<std::size_t>(*input));
}

// The pointer refers into the chain and must not be kept beyond it. It is null without a shown
// input, for an index past the chains and for a chain that is not acoustic.
const NoiseSurvey* AnalysisPageState::historySurvey() const
{
    const auto input = spectrogramInput();
    const ChainList& all = chains();
    if (!input || *input < 0 || static_cast<std::size_t>(*input) >= all.size())
        return nullptr;
    const auto* chain = chainAs<AcousticChain>(*all[static_cast<std::size_t>(*input)]);
    return chain ? &chain->levelMeter.survey : nullptr;
}

// The spectrogram and the history show one input at a time, so with all inputs together (-1) the
// first shown one stands in: inputs 1 and 3 give 1.
std::optional<int> AnalysisPageState::spectrogramInput() const
{
    const auto selected = selectedInputIndex();
    if (!selected || *selected >= 0)
        return selected;
    const std::vector<int> inputs = shownInputs();
    return inputs.empty() ? std::nullopt : std::optional<int>(inputs.front());
}

void AnalysisPageState::setSpectrogramRows(int rows)
{
    spectrogramFeed.setRows(rows);
}

bool AnalysisPageState::setSpectrogramView(double span, std::optional<double> top, double range)
{
    bool written = false;
    try {
        const double spanBefore = getAnalysisSettings().spectrogramSpan;
        written = editSettings([&](AnalysisSettings& settings) {
            settings.spectrogramSpan = span;
            settings.spectrogramTop = top;
            settings.spectrogramRange = range;
        });
        // The span is read back from the settings rather than taken from the argument, so rows are
        // dropped only if the stored span really differs. A new top or range keeps them.
        if (getAnalysisSettings().spectrogramSpan != spanBefore)
            spectrogramFeed.drop();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
    notify();
    return written;
}

// Falls back to "dB" when there is no input, no vibration chain or no readable preferences, so the
// scale always has a label.
std::string AnalysisPageState::spectrogramLevelUnit() const
{
    const auto input = spectrogramInput();
    const ChainList& all = chains();
    if (!input || static_cast<std::size_t>(*input) >= all.size())
        return "dB";
    const auto* chain = chainAs<VibrationChain>(*all[static_cast<std::size_t>(*input)]);
    if (!chain)
        return "dB";
    try {
        return ui::spectrogramLevelUnit(texts(), chain->fft.signal.unit, chain->fft.settings.fftSpecUnit,
                                        getPreferences());
    } catch (const std::exception& e) {
        consoleLine(std::string("Spectrogram level unit: ") + e.what());
        return "dB";
    }
}

void AnalysisPageState::listenForSpectrogram()
{
    spectrogramFeed.listen(chains(), playback_.get(), [this](std::size_t chain) {
        // New rows of an input that is not shown cause no rebuild. The input is asked for at each
        // call, so a change of tab takes effect at once, and an empty selection equals no chain.
        if (spectrogramInput() == static_cast<int>(chain))
            notify();
    });
}

} // namespace sonvarex::ui
