/*
 * Runs a transfer function measurement on behalf of a page: it starts and stops the analysis,
 * checks and stores setting changes, and turns results into display text. One of two sources is
 * built, a live analysis or a record replay, and `transfer` points at the analyser inside it, so
 * most methods need not know which one runs. A setting change passes its range check, then
 * editSettings() writes it, and only after that does it reach the analyser, through restart() when
 * the frames or hits must be taken anew or directly when they need not. Results travel the other
 * way: the value and readout methods read the current curve on demand, and notify() tells the page
 * to look again. After close() the page is no longer notified.
 */
#include "screens/transfer/TransferPageState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "charts/ChartSeries.h"
#include "engine/analysis/ImpactWindows.h"
#include "model/Console.h"
#include "model/EnumerationLabels.h"
#include "model/FailureCause.h"
#include "model/NumberText.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

namespace {

// Placeholder for a reading that is not defined, shared by the value list and the line readout.
constexpr const char* noValue = "--";

std::string say(const AppLocalizations& l, std::string_view english, std::string_view chinese)
{
    return std::string(localized(l, english, chinese));
}

// The hits' counter, titled alike in the value list and in the hit's panel.
std::string hitsTitle(const AppLocalizations& l)
{
    return say(l, "Hits", "锤击次数");
}

// Two decimals whatever the size, so 12.3456 reads "12.35 Hz".
std::string frequencyText(double hz)
{
    return cformat("%.2f Hz", hz);
}

} // namespace

// Takes ownership of the sensor pointer but only borrows the monitor, which must outlive the
// listener that close() removes.
TransferPageState::TransferPageState(TransferPageEnvironment environment, SensorPtr sensor, DeviceMonitor& monitor)
    : environment(environment), sensor_(std::move(sensor)), monitor(&monitor)
{
    // Tests the member, since the parameter was emptied by the move in the initialiser list.
    if (!sensor_)
        throw std::invalid_argument("a transfer page needs a sensor");
    live = std::make_unique<TransferLiveAnalysis>(sensor_, environment.scheduler);
    // Not owned: it points into `live`, so it is valid exactly as long as that object.
    transfer = &live->transfer;
}

TransferPageState::TransferPageState(TransferPageEnvironment environment, RecordInfoPtr record,
                                     std::int64_t startFrame, std::int64_t endFrame)
    : environment(environment)
{
    // Tested before the record is moved into the replay, after which the parameter could no longer
    // be checked.
    if (!record)
        throw std::invalid_argument("a transfer replay needs a record");
    replay = std::make_unique<RecordAnalysis>(std::move(record), startFrame, endFrame, ChainKind::Joint,
                                              environment.scheduler);
    // The analyser is added to the replay's joint chain here, before open() configures it;
    // `transfer` only refers to it.
    transfer = &replay->joint.add<TransferFunctionAnalyzer>();
}

TransferPageState::~TransferPageState()
{
    // An exception leaving a destructor would end the program, so a failure during the shutdown is
    // only written to the console.
    try {
        close();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
}

const AppLocalizations& TransferPageState::texts() const
{
    return context ? context->localizations() : AppLocalizations::english();
}

void TransferPageState::report(const std::string& text)
{
    if (context)
        showMessage(*context, text);
    else
        consoleLine(text);
}

void TransferPageState::notify()
{
    // An unset callback would throw when called, and a closed page must not be asked to redraw, so
    // both cases pass silently.
    if (changed && !closed)
        changed();
}

std::string TransferPageState::pageName() const
{
    // An unnamed sensor falls back to its default name; a replay goes by the record's name.
    if (live)
        return sensor_->name.empty() ? defaultSensorName(*sensor_) : sensor_->name;
    return replay->record->name;
}

int TransferPageState::inputCount() const
{
    return live ? static_cast<int>(sensor_->inputs.size()) : static_cast<int>(replay->chains.size());
}

// One flag per input, indexed by input number, not by position among the enabled ones. A live
// sensor follows each input's enabled setting, while a record offers every channel it holds.
std::vector<bool> TransferPageState::offeredInputs() const
{
    std::vector<bool> offered;
    if (live)
        for (const InputChannel& input : sensor_->inputs)
            offered.push_back(input.enabled);
    else
        offered.assign(replay->chains.size(), true);
    return offered;
}

std::vector<std::string> TransferPageState::inputUnits() const
{
    std::vector<std::string> units = transfer->inputUnits();
    // Pads with empty units, or cuts, to one entry per input, so callers can index this list with
    // the same number as offeredInputs() even if the analyser has reported fewer units.
    units.resize(static_cast<std::size_t>(inputCount()));
    return units;
}

void TransferPageState::open()
{
    if (live) {
        // Guards against a second registration if open() is called again; close() removes this one
        // listener only.
        if (!deviceListener) {
            // The listener captures `this`, which is why close() has to unregister it before the
            // object goes away.
            deviceListener = std::make_shared<DeviceListener>([this] { handleSensorLost(); });
            monitor->addListener(deviceListener);
        }
        startAnalysis();
    } else {
        try {
            // The offered inputs are set before the configuration, the same order restart() keeps.
            // Playback is not started here.
            transfer->setOfferedInputs(offeredInputs());
            replay->configureRecordAnalysis();
        } catch (const std::exception& e) {
            report(e.what());
        }
        notify();
    }
    // Keeping the screen awake is a convenience: a failure goes to the console only, and the
    // analysis started above carries on.
    try {
        if (getPreferences().wakelock)
            environment.wakeLock.enable();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
}

void TransferPageState::close()
{
    // Makes a second call harmless, as when the page closes explicitly and the destructor calls
    // again.
    if (closed)
        return;
    // Set before anything is stopped, so that no change notice reaches the page during the
    // shutdown.
    closed = true;
    stopAnalysis();
    // A replay has neither a listener nor a monitor, so this step applies to live pages alone.
    if (deviceListener && monitor)
        monitor->removeListener(deviceListener);
    deviceListener.reset();
    WakelockHelper::disableWakelock(environment.wakeLock);
}

void TransferPageState::startAnalysis()
{
    const std::vector<bool> offered = offeredInputs();
    // At least two inputs must take part, one as reference and one as response. With flags {true,
    // false, false} the count is 1 and nothing starts; refusalText() makes the same test to supply
    // the explanation.
    if (std::count(offered.begin(), offered.end(), true) < 2) {
        // Nothing to meet: the page says why instead of sampling for an empty chart.
        notify();
        return;
    }
    try {
        // The analyser learns which inputs take part before the first frame can arrive.
        transfer->setOfferedInputs(offered);
        if (live)
            live->startAcquisition();
        else
            replay->startPlayback();
    } catch (const std::exception& e) {
        // A failed start is told and not thrown on, so the notify() below still lets the page show
        // the actual running state.
        report(e.what());
    }
    notify();
}

void TransferPageState::stopAnalysis()
{
    // Failures are reported and swallowed here, which lets close(), restart() and
    // handleSensorLost() go on with their remaining steps.
    try {
        if (live)
            live->stopAcquisition();
        else if (replay)
            replay->stopPlayback();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

bool TransferPageState::isAnalysisRunning() const
{
    return live ? live->running : replay && replay->running;
}

void TransferPageState::handleSensorLost()
{
    // The analysis is stopped first, so the page already reads as not running when it is told of
    // the error. The text stays in errorText, where pageMessage() picks it up.
    stopAnalysis();
    errorText = say(texts(), "Sensor lost", "传感器已断开连接");
    notify();
}

std::string TransferPageState::refusalText() const
{
    const std::vector<bool> offered = offeredInputs();
    // Checked ahead of the analyser's own refusal: with too few inputs the frame length does not
    // matter yet.
    if (std::count(offered.begin(), offered.end(), true) < 2)
        return say(texts(), "The transfer function needs two inputs", "传递函数需要两个输入");
    if (transfer->refusal() == "frame")
        return say(texts(), "The numerics library cannot analyse frames of this length",
                         "数值库无法分析此长度的帧");
    return {};
}

std::string TransferPageState::pageMessage() const
{
    if (errorText.empty())
        return infoText;
    if (infoText.empty())
        return errorText;
    // With both present the information comes first, as in "info, error".
    return infoText + ", " + errorText;
}

// Finding peaks is done once per curve, however often the page polls. The result is a reference to
// the cache, so a later call that meets another curve changes what it refers to.
const std::vector<TransferPeak>& TransferPageState::peaks() const
{
    const TransferCurvePtr now = curve();
    // Compares the pointers, not the contents: a new curve object counts as new even if its values
    // are equal. When the curve disappears the cache is emptied.
    if (now != peaksOf) {
        peaksOf = now;
        peakCache = now ? transferPeaks(*now) : std::vector<TransferPeak>{};
    }
    return peakCache;
}

std::string TransferPageState::averagesText() const
{
    const TransferCurvePtr now = curve();
    // Before the first curve the count is 0, so linear averaging over 20 starts as "0 / 20".
    const std::int64_t taken = now ? now->averages : 0;
    const TransferSettings& s = settings();
    switch (s.avgMode) {
    case TransferAverageMode::Linear:
        return std::to_string(taken) + " / " + std::to_string(s.avgNum);
    case TransferAverageMode::Exp:
        return std::to_string(taken) + " (" + std::to_string(s.avgNum) + ")";
    case TransferAverageMode::None:
        break;
    }
    return std::to_string(taken);
}

std::vector<TransferPageState::Row> TransferPageState::valueRows() const
{
    const AppLocalizations& l = texts();
    std::vector<Row> rows;
    if (isImpact())
        rows.push_back({hitsTitle(l), hitsText()});
    else
        rows.push_back({say(l, "Averages", "平均次数"), averagesText()});
    const TransferCurvePtr now = curve();
    const PreferencesStore* preferences = &getPreferences();
    const std::vector<TransferPeak>& found = peaks();
    // Five peak rows are made whether or not that many peaks were found, so the list keeps its
    // layout while the curve changes. With the count row above and the optional window row below,
    // the result has six or seven rows.
    for (std::size_t j = 0; j < 5; ++j) {
        Row row;
        row.title = say(l, "Peak ", "峰值 ") + std::to_string(j + 1);
        if (j >= found.size()) {
            row.value = noValue;
        } else {
            const TransferPeak& peak = found[j];
            const std::optional<double> shown = shownDamping(peak);
            // The damping is held as a ratio and shown in percent: 0.0123 reads "1.23 %".
            const std::string damping = shown ? cformat("%.2f %%", *shown * 100.0) : std::string(noValue);
            // Two lines: the side column is narrower than the three readings in a row.
            row.value = frequencyText(peak.frequency) + ", " + valueNumber(peak.magnitude, preferences) + " " +
                        (now ? now->unit : std::string()) + "\n" + say(l, "damping ", "阻尼比 ") + damping;
        }
        rows.push_back(std::move(row));
    }
    // Shown only in an impact test for which the analyser has a window time constant. That
    // constant is in seconds, so 0.25 reads "τ 250.0 ms".
    if (const std::optional<double> tau = transfer->windowTau(); tau && isImpact())
        rows.push_back({say(l, "Exponential window", "指数窗"),
                        cformat("τ %.1f ms\n", *tau * 1000.0) +
                            say(l, "its damping taken out", "其附加阻尼已扣除")});
    return rows;
}

std::optional<double> TransferPageState::shownDamping(const TransferPeak& peak) const
{
    // A peak without a measured damping stays without one; there is nothing to correct.
    if (!peak.damping)
        return std::nullopt;
    // Outside an impact test the time constant is ignored, so the measured damping is returned
    // unchanged.
    const std::optional<double> tau = isImpact() ? transfer->windowTau() : std::nullopt;
    if (!tau)
        return peak.damping;
    const double corrected = dampingWithoutWindow(*peak.damping, *tau, peak.frequency);
    // A mode no wider than the window's own damping reads as not measured rather than as a negative ratio.
    return corrected > 0.0 ? std::optional(corrected) : std::nullopt;
}

std::string TransferPageState::hitsText() const
{
    return std::to_string(transfer->acceptedHits()) + " / " + std::to_string(settings().hits);
}

std::string TransferPageState::hitsCounterText() const
{
    return hitsTitle(texts()) + " " + hitsText();
}

std::string TransferPageState::hitStatusText() const
{
    const AppLocalizations& l = texts();
    const ImpactHitPtr hit = transfer->lastHit();
    // No hit yet gives an empty text, not "waiting".
    if (!hit)
        return {};
    std::string text;
    // Problems come first, one per line, followed by exactly one status line, so a hit with two
    // problems gives three lines.
    for (const HitProblem problem : hit->problems)
        text += hitProblemLabel(l, problem) + "\n";
    // The first matching case wins: a hit awaiting a decision is asked about before the test is
    // called complete, and the last branch covers whatever is left.
    if (transfer->hitWaiting())
        text += say(l, "Accept or reject the hit", "请接受或拒绝这次锤击");
    else if (transfer->complete())
        text += say(l, "All hits taken: Reset starts another test", "锤击次数已满：按“重置”开始新的测试");
    else if (!hit->problems.empty() && settings().acceptAll)
        text += say(l, "Rejected: the next hit is awaited", "已拒绝：等待下一次锤击");
    else
        text += say(l, "Waiting for the next hit", "等待下一次锤击");
    return text;
}

bool TransferPageState::setExcitation(TransferExcitation excitation)
{
    // As in the other setters, a failed write returns before the running analysis is touched.
    if (!editSettings([&](AnalysisSettings& s) { s.transfer.excitation = excitation; }))
        return false;
    restart();
    return true;
}

TransferPageState::ImpactSettings TransferPageState::impactSettings() const
{
    const TransferSettings& s = settings();
    // Filled by position, so the order here must follow the member order of ImpactSettings;
    // several neighbours are doubles and a swap would compile.
    return {s.hitThreshold, s.preTrigger, s.forceWidth, s.forceTaper, s.exponentialEnd, s.hits, s.doubleHitFraction};
}

// Checks each value in turn and stops at the first one out of range, before anything is stored.
// The whole group is then written in one edit, so the test restarts once and never runs on half of
// the new values.
bool TransferPageState::setImpactSettings(const ImpactSettings& impact)
{
    const AppLocalizations& l = texts();
    const auto refuse = [&](std::string_view english, std::string_view chinese) {
        report(say(l, english, chinese));
        return false;
    };
    // An absent threshold is valid and skips the check. The range has no upper limit, so infinity
    // has to be excluded separately.
    if (impact.threshold && !(*impact.threshold > 0.0 && std::isfinite(*impact.threshold)))
        return refuse("The threshold must be above 0", "阈值必须大于 0");
    // Written as "not inside the range" because every comparison with NaN is false: NaN is refused
    // here and in the checks of the same shape below, where "below or above" would let it through.
    if (!(impact.preTrigger >= -maxPreTrigger && impact.preTrigger <= 0.0))
        return refuse("The pre-trigger must be from -1000 to 0 ms", "预触发必须在 -1000 到 0 ms 之间");
    if (!(impact.forceWidth > 0.0 && impact.forceWidth <= maxForceWidth))
        return refuse("The force window must be above 0 and at most 1000 ms", "力窗宽度必须大于 0 且不超过 1000 ms");
    if (!(impact.forceTaper >= 0.0 && impact.forceTaper <= 1.0))
        return refuse("The taper must be from 0 to 1", "渐变比例必须在 0 到 1 之间");
    if (!(impact.exponentialEnd > 0.0 && impact.exponentialEnd <= 1.0))
        return refuse("The end value must be above 0 and at most 1", "终值必须大于 0 且不超过 1");
    if (impact.hits < 1 || impact.hits > maxHits)
        return refuse("The hits must be from 1 to 1000", "锤击次数必须在 1 到 1000 之间");
    if (!(impact.doubleHitFraction > 0.0 && impact.doubleHitFraction <= 1.0))
        return refuse("The double-hit share must be above 0 and at most 1", "连击比例必须大于 0 且不超过 1");
    if (!editSettings([&](AnalysisSettings& s) {
            s.transfer.hitThreshold = impact.threshold;
            s.transfer.preTrigger = impact.preTrigger;
            s.transfer.forceWidth = impact.forceWidth;
            s.transfer.forceTaper = impact.forceTaper;
            s.transfer.exponentialEnd = impact.exponentialEnd;
            s.transfer.hits = impact.hits;
            s.transfer.doubleHitFraction = impact.doubleHitFraction;
        }))
        return false;
    restart();
    return true;
}

void TransferPageState::tellNotANumber(const std::string& typed)
{
    const AppLocalizations& l = texts();
    report(say(l, "Not a number: ", "不是数字：") + typed);
}

bool TransferPageState::setAcceptAll(bool acceptAll)
{
    if (!editSettings([&](AnalysisSettings& s) { s.transfer.acceptAll = acceptAll; }))
        return false;
    // Handed straight to the analyser instead of through restart(), so switching this does not
    // stop a running test.
    transfer->setAcceptAll(acceptAll);
    notify();
    return true;
}

void TransferPageState::acceptHit()
{
    transfer->acceptHit();
    notify();
}

void TransferPageState::rejectHit()
{
    transfer->rejectHit();
    notify();
}

// Either empty, for no curve or a line past its end, or exactly four texts in a fixed order that
// the caller can rely on.
std::vector<std::string> TransferPageState::readoutAt(std::size_t line) const
{
    const TransferCurvePtr now = curve();
    if (!now || line >= now->h.size())
        return {};
    const std::complex<double> h = now->h[line];
    const double magnitude = transferMagnitude(h);
    // An undefined magnitude blanks the phase too, as both come from the same complex value. The
    // coherence is judged on its own below.
    const bool defined = isTransferValueDefined(magnitude);
    const double gamma = now->coherence[line];
    return {
        frequencyText(now->frequency[line]),
        defined ? valueNumber(magnitude, &getPreferences()) + " " + now->unit : std::string(noValue),
        defined ? cformat("%.1f°", transferPhaseDegrees(h)) : std::string(noValue),
        isTransferValueDefined(gamma) ? cformat("%.3f", gamma) : std::string(noValue),
    };
}

std::vector<TransferInputChoice> TransferPageState::inputChoices() const
{
    const AppLocalizations& l = texts();
    const std::vector<bool> offered = offeredInputs();
    const std::vector<std::string> units = inputUnits();
    std::vector<TransferInputChoice> choices;
    for (std::size_t j = 0; j < offered.size(); ++j) {
        if (!offered[j])
            continue;
        // The label counts from 1 while the stored index counts from 0, and disabled inputs leave
        // gaps: flags {true, false, true} give "Input 1" with index 0 and "Input 3" with index 2.
        std::string label = say(l, "Input ", "输入 ") + std::to_string(j + 1);
        if (!units[j].empty())
            label += " (" + units[j] + ")";
        choices.push_back({static_cast<int>(j), std::move(label)});
    }
    return choices;
}

std::optional<TransferInputs> TransferPageState::chosenInputs() const
{
    // The pair the analyser actually uses takes precedence; the settings are resolved against
    // units and offered inputs only while it has none.
    if (const auto chosen = transfer->inputs())
        return chosen;
    return resolveTransferInputs(settings(), inputUnits(), offeredInputs());
}

const TransferSettings& TransferPageState::settings() const
{
    return getAnalysisSettings().transfer;
}

// The one way settings are written here. The change is applied to a candidate copy and counts only
// once commit() succeeds; a failure is reported and returned as false, and callers then leave the
// analyser alone.
bool TransferPageState::editSettings(const std::function<void(AnalysisSettings&)>& change)
{
    AnalysisSettingsEdit edit;
    change(edit.candidate());
    const WriteOutcome written = edit.commit();
    if (!written)
        report(settingsNotSavedText(texts(), written.failure()));
    return static_cast<bool>(written);
}

void TransferPageState::restart()
{
    if (live) {
        // A stopped live page has nothing to restart, so it is only told to redraw.
        if (live->running) {
            stopAnalysis();
            startAnalysis();
        }
    } else if (replay) {
        // Remembered before stopping, because the flag can no longer tell afterwards whether to
        // resume.
        const bool playing = replay->running;
        stopAnalysis();
        try {
            transfer->setOfferedInputs(offeredInputs());
            // Done even when the replay was not playing, so that the new settings are in place for
            // the next start.
            replay->configureRecordAnalysis();
        } catch (const std::exception& e) {
            report(e.what());
        }
        if (playing)
            startAnalysis();
    }
    notify();
}

bool TransferPageState::setInputs(int reference, int response)
{
    // Tested before the range, so choosing one input twice gets an explanation; an index that is
    // not offered is refused silently.
    if (reference == response) {
        report(say(texts(), "The reference and the response must be different inputs",
                         "参考输入和响应输入不能是同一个输入"));
        return false;
    }
    const std::vector<bool> offered = offeredInputs();
    const auto isOffered = [&](int input) {
        // The sign is checked before the cast, since a negative number would turn into a huge
        // unsigned index.
        return input >= 0 && static_cast<std::size_t>(input) < offered.size() && offered[static_cast<std::size_t>(input)];
    };
    if (!isOffered(reference) || !isOffered(response))
        return false;
    if (!editSettings([&](AnalysisSettings& s) {
            s.transfer.reference = reference;
            s.transfer.response = response;
        }))
        return false;
    restart();
    return true;
}

bool TransferPageState::setLines(int lines)
{
    // Only the listed lengths pass; 1500, for one, is no power of two and is refused without a
    // message.
    const std::vector<int> offered = offeredLines();
    if (std::find(offered.begin(), offered.end(), lines) == offered.end())
        return false;
    if (!editSettings([&](AnalysisSettings& s) { s.transfer.lines = lines; }))
        return false;
    restart();
    return true;
}

bool TransferPageState::setWindow(WindowType window)
{
    if (!editSettings([&](AnalysisSettings& s) { s.transfer.window = window; }))
        return false;
    restart();
    return true;
}

bool TransferPageState::setOverlap(int percent)
{
    if (std::find(std::begin(transferOverlaps), std::end(transferOverlaps), percent) == std::end(transferOverlaps))
        return false;
    if (!editSettings([&](AnalysisSettings& s) { s.transfer.overlap = percent; }))
        return false;
    restart();
    return true;
}

bool TransferPageState::setAveraging(TransferAverageMode mode, int count)
{
    // The count is checked and stored in each mode, including the one without averaging, so it is
    // there when another mode is chosen.
    if (count < 1)
        return false;
    if (!editSettings([&](AnalysisSettings& s) {
            s.transfer.avgMode = mode;
            s.transfer.avgNum = count;
        }))
        return false;
    restart();
    return true;
}

bool TransferPageState::setEstimator(TransferEstimator estimator)
{
    if (!editSettings([&](AnalysisSettings& s) { s.transfer.estimator = estimator; }))
        return false;
    // The analyser takes estimator and form together, so the one not being changed is passed on
    // from the stored settings.
    transfer->setPresentation(estimator, settings().form);
    notify();
    return true;
}

bool TransferPageState::setForm(TransferForm form)
{
    // Checked against the current response unit, so a form valid for one response input can be
    // refused after switching to another.
    const std::vector<TransferForm> forms = availableForms();
    if (std::find(forms.begin(), forms.end(), form) == forms.end())
        return false;
    if (!editSettings([&](AnalysisSettings& s) { s.transfer.form = form; }))
        return false;
    transfer->setPresentation(settings().estimator, form);
    notify();
    return true;
}

bool TransferPageState::setDirections(int response, int reference)
{
    if (response < -3 || response > 3 || reference < -3 || reference > 3)
        return false;
    // Directions are kept in the settings and read by uffDescription(); the analyser is not
    // involved, so the averages go on.
    const bool written = editSettings([&](AnalysisSettings& s) {
        s.transfer.responseDirection = response;
        s.transfer.referenceDirection = reference;
    });
    // Sent after a failed write as well, so the page can return its controls to the stored values.
    notify();
    return written;
}

bool TransferPageState::setMagnitudeDecibels(bool decibels)
{
    const bool written = editSettings([&](AnalysisSettings& s) { s.transfer.magnitudeDecibels = decibels; });
    notify();
    return written;
}

std::vector<TransferForm> TransferPageState::availableForms() const
{
    std::vector<TransferForm> forms;
    const std::optional<TransferInputs> chosen = chosenInputs();
    const std::vector<std::string> units = inputUnits();
    // Without a chosen response, or with an index past the units, the unit counts as empty and the
    // forms are those an empty unit allows.
    const std::string response = chosen && chosen->response < units.size() ? units[chosen->response] : std::string();
    for (const TransferForm form : enumValues<TransferForm>())
        if (transferFormConversion(response, form))
            forms.push_back(form);
    return forms;
}

std::vector<int> TransferPageState::offeredLines()
{
    std::vector<int> lines;
    for (int n = minTransferLines; n <= maxLines; n *= 2)
        lines.push_back(n);
    return lines;
}

// Builds the labels in English whatever language the page uses, so the description does not vary
// with it.
TransferUffDescription TransferPageState::uffDescription() const
{
    const AppLocalizations& english = AppLocalizations::english();
    TransferUffDescription description;
    description.title = pageName();
    description.time = dateTimeText(LocalDateTime::now());
    const TransferSettings& s = settings();
    const TransferCurvePtr now = curve();
    description.settings = transferEstimatorLabel(s.estimator) + " " + transferFormLabel(english, s.form) + ", " +
                           std::to_string(s.lines) + " lines, " + windowTypeLabel(english, s.window) + ", " +
                           std::to_string(now ? now->averages : 0) + " averages";
    // Replaces the text above for an impact test: it counts hits instead of averages and gives the
    // force and exponential windows in place of the window type.
    if (s.excitation == TransferExcitation::impact)
        description.settings = transferEstimatorLabel(s.estimator) + " " + transferFormLabel(english, s.form) + ", " +
                               std::to_string(s.lines) + " lines, impact, " + std::to_string(now ? now->averages : 0) +
                               " hits, force window " + realText(s.forceWidth) + " ms, exponential window end " +
                               realText(s.exponentialEnd);
    if (const std::optional<TransferInputs> chosen = chosenInputs()) {
        // Inputs are numbered from 1 as in inputChoices(), so index 0 is written "Input 1".
        description.responseName = "Input " + std::to_string(chosen->response + 1);
        description.referenceName = "Input " + std::to_string(chosen->reference + 1);
    }
    description.responseDirection = s.responseDirection;
    description.referenceDirection = s.referenceDirection;
    return description;
}

void TransferPageState::resetAverages()
{
    // Leaves settings and acquisition alone, unlike restart(), which stops a running analysis and
    // starts it again.
    transfer->restartAverages();
    notify();
}

} // namespace sonvarex::ui
