/*
 * Shows the transfer function between two inputs, live from a sensor or replayed from a stretch of
 * a record, with its settings, a panel for impact hits and export to UFF or CSV. TransferPageState
 * holds the measurement and the settings; the page draws its widgets from it and passes changes
 * back. started() hooks up the state, opens it, lays the page out and starts a timer, and
 * closing() ends the timer and the state. A changed setting is queued, applied to the state and
 * followed by layOut(), which replaces the whole body, so widget pointers hold only until the next
 * layOut(). Notices from the state lead to refreshView(), timer ticks to refreshValues().
 */
#include "screens/transfer/TransferPage.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <variant>

#include "charts/ImpactHitChart.h"
#include "charts/RecordWaveformChart.h"
#include "charts/TransferChart.h"
#include "engine/analysis/TransferExport.h"
#include "engine/record/RecordPaths.h"
#include "forms/ChoiceRow.h"
#include "forms/FormRows.h"
#include "model/EnumerationLabels.h"
#include "model/FailureCause.h"
#include "model/NumberText.h"
#include "screens/measurement/RecordPlaybackBar.h"
#include "storage/DataFolder.h"
#include "ui/Icons.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace fs = std::filesystem;

namespace {

// The tick of the timer that started() sets up: refreshValues() runs four times a second.
constexpr std::chrono::milliseconds valuesPeriod{250};
// Shared by the success and the failure messages of exportTo(), which can carry a long path or
// cause.
constexpr std::chrono::milliseconds exportMessageDuration{8000};

// Turns a signed axis number into its label: the size picks the axis, the sign its sense.
QString directionText(int direction)
{
    // The clamp keeps the index inside the seven entries: -3 gives index 0, "-Z"; 0 gives index 3,
    // "0"; 2 gives index 5, "+Y"; and a stray 7 is held at 3 and reads "+Z".
    static const char* const names[] = {"-Z", "-Y", "-X", "0", "+X", "+Y", "+Z"};
    return QString::fromLatin1(names[std::clamp(direction, -3, 3) + 3]);
}

// A typed number's text that reads back as the same number in the field's dialog.
QString impactNumberText(double value)
{
    // The same text fills the impact rows, so an unchanged value can be confirmed and parsed back
    // by parseDecimalText().
    return toQString(numberText(value));
}

// The threshold as typed: empty or "Auto" for the automatic one; none for a text that is not a number.
std::optional<std::optional<double>> thresholdOf(const std::string& typed)
{
    // The two levels of optional keep "automatic" apart from "not a number": "" or "AUTO" gives an
    // outer value that holds none, "12.5" gives 12.5, and "abc" gives no outer value at all.
    const QString text = toQString(typed).trimmed();
    // Both languages' words are accepted whatever the current language, since the row itself shows
    // one of them as its value and the user may confirm it unchanged.
    if (text.isEmpty() || text.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0 ||
        text == QStringLiteral("自动"))
        return std::optional<double>();
    // The text as typed is parsed, not the trimmed copy, which serves the comparison above.
    if (const std::optional<double> value = parseDecimalText(typed))
        return std::optional<double>(*value);
    return std::nullopt;
}

// The chooser the page starts with. A cancelled dialog yields an empty string, which exportCurve()
// takes as giving up. The filter picked in the dialog is not passed on: exportTo() goes by the
// extension of the path alone.
ExportPathChooser fileDialogChooser()
{
    return [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getSaveFileName(parent, title, start,
                                            QStringLiteral("UFF (*.uff);;CSV (*.csv)"));
    };
}

} // namespace

// The live page: its state measures through the sensor and the device monitor. The state is built
// here and handed to the private constructor, which does the rest for both kinds of page.
TransferPage::TransferPage(AppServices& services, DeviceMonitor& monitor, SensorPtr sensor, QWidget* parent)
    : TransferPage(services,
                   std::make_unique<TransferPageState>(TransferPageEnvironment{services.scheduler, services.wakeLock},
                                                       std::move(sensor), monitor),
                   parent)
{
}

// The replay page: its state works on the given frames of a stored record and needs no device
// monitor.
TransferPage::TransferPage(AppServices& services, RecordInfoPtr record, std::int64_t startFrame, std::int64_t endFrame,
                           QWidget* parent)
    : TransferPage(services,
                   std::make_unique<TransferPageState>(TransferPageEnvironment{services.scheduler, services.wakeLock},
                                                       std::move(record), startFrame, endFrame),
                   parent)
{
}

// Takes over the state and creates the two title actions, but no widgets: these wait for
// started(), when the context and the localizations are at hand. The actions are children of the
// page and survive every layOut().
TransferPage::TransferPage(AppServices& services, std::unique_ptr<TransferPageState> state, QWidget* parent)
    : Page(parent), services(services), state_(std::move(state)), chooser(fileDialogChooser())
{
    // Like the other object names here, this lets code find the widget by name, so renaming one
    // can break a lookup elsewhere.
    setObjectName(QStringLiteral("transferPage"));
    resetAction = new QAction(QStringLiteral("Reset"), this);
    connect(resetAction, &QAction::triggered, this, [this] { guard([&] { state_->resetAverages(); }); });
    exportAction = new QAction(QStringLiteral("Export"), this);
    connect(exportAction, &QAction::triggered, this, [this] { guard([&] { exportCurve(); }); });
}

// Covers a page destroyed without closing(). After closing() the timer is 0 and nothing is
// cancelled twice.
TransferPage::~TransferPage()
{
    if (timer != 0)
        services.scheduler.cancel(timer);
}

// The title may be asked for before the page is on a navigator; then the English text stands in,
// and started() emits titleChanged() so that it is read again in the user's language.
QString TransferPage::title() const
{
    return navigator() ? localizedText(localizations(), "Transfer Function", "传递函数")
                       : QStringLiteral("Transfer Function");
}

// Returns the same two actions on each call and only renews their texts, so the connections made
// in the constructor stay valid.
QList<QAction*> TransferPage::titleActions()
{
    if (navigator()) {
        const AppLocalizations& l = localizations();
        resetAction->setText(localizedText(l, "Reset", "重置"));
        exportAction->setText(localizedText(l, "Export", "导出"));
    }
    return {resetAction, exportAction};
}

// The order matters: the context and the callback are set before the state opens, the state opens
// before layOut() reads its inputs, and the timer starts once there are widgets to refresh.
void TransferPage::started()
{
    state_->setContext(&context());
    QPointer<TransferPage> self(this);
    // A notice that arrives while open() is still running is harmless: refreshView() returns at
    // once until layOut() has set laidOut, and layOut() ends with a refresh of its own.
    state_->changed = [self] {
        if (self)
            self->refreshView();
    };
    // Must be known before layOut(), which picks the arrangement by it. A square page counts as
    // portrait, here and in resizeEvent().
    landscape_ = width() > height();
    // Opened first: the inputs' units, and so the force input the reference defaults to, are known once the
    // analysis has its chains.
    guard([&] { state_->open(); });
    layOut();
    // The scheduler holds the callback, not the page, so it goes through the QPointer in case a
    // tick comes after the page is gone.
    timer = services.scheduler.schedulePeriodic(valuesPeriod, [self] {
        if (self)
            self->refreshValues();
    });
    emit titleChanged();
}

// Stops the ticks before the state closes, so that no refresh reads a state that is shutting down.
void TransferPage::closing()
{
    if (timer != 0) {
        services.scheduler.cancel(timer);
        // Zero means "no timer"; the destructor relies on it.
        timer = 0;
    }
    guard([&] { state_->close(); });
}

// Builds the page anew only when its orientation flips: going from 800 x 600 to 700 x 600 changes
// nothing here, going on to 500 x 600 does.
void TransferPage::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    const bool wide = event->size().width() > event->size().height();
    // Before the first layOut() there is nothing to rearrange; started() reads the size itself.
    if (laidOut && wide != landscape_) {
        landscape_ = wide;
        layOut();
    }
}

// Throws the old body away and builds a new one from the state's current settings. It runs at the
// start, after each setting changed in the side column and when the orientation flips. What the
// user would miss, the cursor line and the scroll position, is read from the old widgets first and
// put back at the end.
void TransferPage::layOut()
{
    const AppLocalizations& l = localizations();
    // Must be read before chart_ is replaced below; there is no chart on the first run.
    const std::optional<std::size_t> cursor = chart_ ? chart_->cursorLine() : std::nullopt;
    // A setting changed far down the side column lays the page out anew: the column stays where it was.
    const int sideScrolled = side_ ? side_->verticalScrollBar()->value() : 0;
    // The old body goes after this turn: layOut may run from a widget's own signal (a choice row's dialog).
    if (body) {
        // Hidden at once, so that the old and the new body are not seen together until the
        // deferred deletion happens.
        body->hide();
        body->deleteLater();
    }
    // These lists and pointers refer to children of the old body and would dangle once it is
    // deleted. The hit widgets in particular are made again only for impact excitation, so their
    // pointers have to be null otherwise.
    valueTitles.clear();
    valueLabels.clear();
    // The new labels start empty; forgetting the curve makes refreshValues() fill them even when
    // the curve is still the same one.
    shownCurve.reset();
    hitPanel = nullptr;
    hitChart_ = nullptr;
    acceptButton_ = nullptr;
    rejectButton_ = nullptr;
    // The page's own layout is made once and kept, as a widget can have only one; later runs just
    // put a new body into it.
    if (!layout())
        new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    body = new QWidget(this);
    layout()->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);

    message = new QLabel(body);
    message->setObjectName(QStringLiteral("pageMessage"));
    message->setWordWrap(true);
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, redColor);
    message->setPalette(palette);
    message->setContentsMargins(12, 0, 12, 0);
    column->addWidget(message);

    header = new QLabel(body);
    header->setObjectName(QStringLiteral("transferHeader"));
    header->setContentsMargins(12, 0, 12, 0);
    header->setWordWrap(true);
    column->addWidget(header);

    chart_ = new TransferChart(services.scheduler, l, body);
    chart_->setObjectName(QStringLiteral("transferChart"));
    // The chart's source borrows the state by raw pointer, so state_ must not be exchanged while a
    // chart made here can still ask for its curve.
    const TransferPageState* state = state_.get();
    chart_->setSource([state] { return state->curve(); });
    chart_->setMagnitudeScale(state_->settings().magnitudeDecibels ? TransferMagnitudeScale::decibel
                                                                   : TransferMagnitudeScale::log);
    chart_->refresh();
    chart_->setCursorLine(cursor);
    if (state_->isImpact()) {
        hitPanel = buildHitPanel(body);
        // The hit's panel shares the height: the page, with a replay's bar under it, still fits a laptop's screen.
        chart_->plot()->setMinimumHeight(220);
    }

    values = new QWidget(body);
    values->setObjectName(QStringLiteral("transferValues"));
    auto* grid = new QGridLayout(values);
    grid->setContentsMargins(12, 4, 12, 4);
    grid->setHorizontalSpacing(12);
    // The number of rows is fixed here. refreshValues() writes into these labels and never adds
    // one, so a setting that changes the number of rows needs a layOut() to show it.
    const std::vector<TransferPageState::Row> rows = state_->valueRows();
    for (std::size_t j = 0; j < rows.size(); ++j) {
        auto* title = new QLabel(values);
        auto* value = new QLabel(values);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The exponential window's row is longer than the side column is wide: the value fills its cell, so that
        // it wraps at the cell's width and its row takes the wrapped height.
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(title, static_cast<int>(j), 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, static_cast<int>(j), 1);
        // Both lists grow together: index j is the title and the value of the same row, which
        // refreshValues() and valueTexts() rely on.
        valueTitles.push_back(title);
        valueLabels.push_back(value);
    }
    grid->setColumnStretch(1, 1);

    settingsColumn = buildSettings(body);
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("transferSide"));
    side_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the column; with the horizontal bar off, rows have to wrap
    // rather than scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* side = new QWidget(scroll);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    // The values and the settings were made with the body as parent; adding them to this layout
    // moves them under the scrolled widget, so they scroll as one.
    sideColumn->addWidget(values);
    sideColumn->addWidget(settingsColumn);
    sideColumn->addStretch(1);
    scroll->setWidget(side);

    // Wide pages put the side column to the right of the charts, tall ones put it below. In both,
    // the curve and the hit panel share the height 3 to 2.
    if (landscape_) {
        auto* row = new QHBoxLayout;
        auto* charts = new QVBoxLayout;
        charts->addWidget(chart_, 3);
        if (hitPanel)
            charts->addWidget(hitPanel, 2);
        row->addLayout(charts, 1);
        // A third of the page within limits: 900 pixels give 300, 1200 give 380 instead of 400,
        // and 700 give 280 instead of 233.
        scroll->setFixedWidth(std::clamp(width() / 3, 280, 380));
        row->addWidget(scroll);
        column->addLayout(row, 1);
    } else {
        column->addWidget(chart_, 3);
        if (hitPanel)
            column->addWidget(hitPanel, 2);
        column->addWidget(scroll, 2);
    }

    // Only a state with a record analysis gets a bar. The pointer is cleared first because
    // refreshView() uses it as the test for whether there is a bar to rebuild.
    playbackBar_ = nullptr;
    if (RecordAnalysis* replay = state_->recordAnalysis()) {
        // The bar gets the index of the response input, or input 0 while no pair is chosen.
        const std::optional<TransferInputs> chosen = state_->chosenInputs();
        playbackBar_ = new RecordPlaybackBar(*replay, landscape_, chosen ? static_cast<int>(chosen->response) : 0,
                                             services.scheduler, l, body);
        playbackBar_->chart()->setContext(&context());
        QPointer<TransferPage> self(this);
        // Lets the bar run its actions through this page's guard, as the page's own buttons do.
        playbackBar_->guarded = [self](const std::function<void()>& action) {
            if (self)
                self->guard(action);
        };
        playbackBar_->changed = [self] {
            if (self)
                self->refreshView();
        };
        column->addWidget(playbackBar_);
    }
    // Shown now: a body added to a page already shown waits for a later turn, and the page's readers are the
    // same turn's.
    body->show();
    // Has to come before refreshView(), which does nothing while this is false; by now every
    // widget it touches exists.
    laidOut = true;
    refreshView();
    // Put back only after refreshView() has filled the value labels, as their wrapped texts count
    // towards the column's height. A scroll bar cuts a value down to its current range, so setting
    // it before the layouts have run would lose the position.
    if (sideScrolled > 0) {
        // The column's height is known once its layout has run.
        body->layout()->activate();
        side->layout()->activate();
        scroll->verticalScrollBar()->setValue(sideScrolled);
    }
}

// Builds the rows for the current settings; the excitation decides between the impact fields and
// the window, overlap and averaging rows. Nothing here is updated in place: each handler passes
// its change to later, and the layOut() that follows builds fresh rows with the stored values.
QWidget* TransferPage::buildSettings(QWidget* parent)
{
    const AppLocalizations& l = localizations();
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("transferSettings"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QPointer<TransferPage> self(this);
    // Every change may lay the page out anew: after the dialog's turn, never inside the row's own signal.
    const auto later = [self](std::function<void(TransferPageState&)> change) {
        if (!self)
            return;
        // Queued with the page as its context, so Qt drops the call if the page is destroyed
        // first. The change is copied into the call because the row that made it may be gone by
        // then. The page is checked again after the change, since that may have led to its end.
        QMetaObject::invokeMethod(
            self,
            [self, change] {
                if (!self)
                    return;
                self->guard([&] { change(*self->state_); });
                if (self)
                    self->layOut();
            },
            Qt::QueuedConnection);
    };
    const TransferSettings& s = state_->settings();
    const std::vector<TransferInputChoice> inputs = state_->inputChoices();
    const std::optional<TransferInputs> chosen = state_->chosenInputs();
    // Indexes and names run in parallel: the row shows a name and reports the index beside it.
    std::vector<int> inputIndexes;
    QStringList inputNames;
    for (const TransferInputChoice& choice : inputs) {
        inputIndexes.push_back(choice.input);
        inputNames.push_back(toQString(choice.label));
    }
    // Hides the function of the same name within this method; here it only writes whole numbers
    // for the choice rows.
    const auto numberText = [](int value) { return QString::number(value); };
    // With fewer than two inputs there is no pair to choose, and both rows are left out.
    if (inputIndexes.size() >= 2) {
        // Each of the two rows sends the pair, with the other half as it was when the rows were
        // built. With reference 0 and response 2, picking 1 as the reference calls setInputs(1,
        // 2). Where nothing is chosen yet, the other half goes out as -1 and the row shows no
        // value.
        const int reference = chosen ? static_cast<int>(chosen->reference) : -1;
        const int response = chosen ? static_cast<int>(chosen->response) : -1;
        rows->addWidget(makeChoiceRow<int>(
            localizedText(l, "Reference (excitation)", "参考（激励）"),
            reference >= 0 ? std::optional<int>(reference) : std::nullopt, inputIndexes, inputNames, numberText,
            [later, response](const int& input) {
                later([=](TransferPageState& state) { state.setInputs(input, response); });
            },
            {}, box));
        rows->addWidget(makeChoiceRow<int>(
            localizedText(l, "Response", "响应"), response >= 0 ? std::optional<int>(response) : std::nullopt,
            inputIndexes, inputNames, numberText,
            [later, reference](const int& input) {
                later([=](TransferPageState& state) { state.setInputs(reference, input); });
            },
            {}, box));
    }
    rows->addWidget(makeChoiceRow<TransferExcitation>(
        localizedText(l, "Excitation", "激励方式"), s.excitation, enumValues<TransferExcitation>(), {},
        [&l](TransferExcitation e) { return toQString(transferExcitationLabel(l, e)); },
        [later](const TransferExcitation& e) { later([=](TransferPageState& state) { state.setExcitation(e); }); }, {},
        box));
    const std::vector<TransferEstimator> estimators = enumValues<TransferEstimator>();
    rows->addWidget(makeChoiceRow<TransferEstimator>(
        localizedText(l, "Estimator", "估计方法"), s.estimator, estimators, {},
        [](TransferEstimator e) { return toQString(transferEstimatorLabel(e)); },
        [later](const TransferEstimator& e) { later([=](TransferPageState& state) { state.setEstimator(e); }); },
        {}, box));
    // The forms come from the state rather than from the whole enumeration, unlike the excitation
    // and the estimator.
    rows->addWidget(makeChoiceRow<TransferForm>(
        localizedText(l, "Form", "形式"), s.form, state_->availableForms(), {},
        [&l](TransferForm f) { return toQString(transferFormLabel(l, f)); },
        [later](const TransferForm& f) { later([=](TransferPageState& state) { state.setForm(f); }); }, {}, box));
    rows->addWidget(makeChoiceRow<bool>(
        localizedText(l, "Magnitude axis", "幅值坐标"), s.magnitudeDecibels, {false, true}, {},
        [](bool db) { return db ? QStringLiteral("dB") : QStringLiteral("log"); },
        [later](const bool& db) { later([=](TransferPageState& state) { state.setMagnitudeDecibels(db); }); }, {},
        box));
    rows->addWidget(makeChoiceRow<int>(
        localizedText(l, "FFT lines", "FFT 线数"), s.lines, TransferPageState::offeredLines(), {}, numberText,
        [later](const int& n) { later([=](TransferPageState& state) { state.setLines(n); }); }, {}, box));
    if (state_->isImpact()) {
        // Each field edits the stored settings as a whole; a refused value is told and the row, laid out anew,
        // shows the stored one again.
        using Impact = TransferPageState::ImpactSettings;
        // A text that is no number is told too: the dialog alone would drop it without a word.
        const auto field = [&](const char* name, const QString& label, const QString& value,
                               std::function<bool(Impact&, const std::string&)> edit) {
            auto* row = new TextValueRow(
                l, label, value,
                [later, edit](const NumberInputValue& typed) {
                    const std::string* text = std::get_if<std::string>(&typed);
                    if (!text)
                        return;
                    later([=, text = *text](TransferPageState& state) {
                        // Taken from the state when the change runs, not when the row was built,
                        // so that an edit replaces its own field and keeps the latest values of
                        // the others.
                        Impact impact = state.impactSettings();
                        if (edit(impact, text))
                            state.setImpactSettings(impact);
                        else
                            state.tellNotANumber(text);
                    });
                },
                {}, box);
            row->setObjectName(QString::fromLatin1(name));
            rows->addWidget(row);
        };
        // Makes the edit function for a plain decimal field from a pointer to its member. A text
        // that does not parse leaves the member as it was and returns false, which leads to
        // tellNotANumber().
        const auto decimalInto = [](double Impact::*member) {
            return [member](Impact& impact, const std::string& typed) {
                const std::optional<double> value = parseDecimalText(typed);
                if (value)
                    impact.*member = *value;
                return value.has_value();
            };
        };
        // This copy only supplies the texts shown in the rows; the edits take their own.
        const Impact impact = state_->impactSettings();
        const std::vector<std::string>& units = state_->analyzer().inputUnits();
        // The threshold is given in the unit of the reference input. Without a chosen pair, or
        // with no unit for that index, the label carries no unit; with "N" it reads "Hit threshold
        // (N)".
        const std::string forceUnit =
            chosen && chosen->reference < units.size() ? units[chosen->reference] : std::string();
        const QString unitSuffix =
            forceUnit.empty() ? QString() : QStringLiteral(" (") + toQString(forceUnit) + QStringLiteral(")");
        field("impactThreshold", localizedText(l, "Hit threshold", "触发阈值") + unitSuffix,
              impact.threshold ? impactNumberText(*impact.threshold) : localizedText(l, "Auto", "自动"),
              [](Impact& edited, const std::string& typed) {
                  const std::optional<std::optional<double>> threshold = thresholdOf(typed);
                  if (threshold)
                      edited.threshold = *threshold;
                  return threshold.has_value();
              });
        field("impactPreTrigger", localizedText(l, "Pre-trigger (ms)", "预触发 (ms)"),
              impactNumberText(impact.preTrigger), decimalInto(&Impact::preTrigger));
        field("impactForceWidth", localizedText(l, "Force window (ms)", "力窗宽度 (ms)"),
              impactNumberText(impact.forceWidth), decimalInto(&Impact::forceWidth));
        field("impactForceTaper", localizedText(l, "Force window taper", "力窗渐变"),
              impactNumberText(impact.forceTaper), decimalInto(&Impact::forceTaper));
        field("impactExponentialEnd", localizedText(l, "Exponential end value", "指数窗终值"),
              impactNumberText(impact.exponentialEnd), decimalInto(&Impact::exponentialEnd));
        field("impactHits", localizedText(l, "Hits", "锤击次数"), QString::number(impact.hits),
              [](Impact& edited, const std::string& typed) {
                  // The clamp comes before the cast, so a number too large for an int cannot wrap
                  // round into a believable count: 5000000000 becomes 1073741824, and -7 becomes
                  // -1. Both still go to setImpactSettings().
                  const std::optional<std::int64_t> value = parseIntegerText(typed);
                  // Beyond int's range is beyond the hits' range: the state tells it as such.
                  if (value)
                      edited.hits = static_cast<int>(std::clamp<std::int64_t>(*value, -1, 1 << 30));
                  return value.has_value();
              });
        field("impactDoubleHit", localizedText(l, "Double-hit share", "连击比例"),
              impactNumberText(impact.doubleHitFraction), decimalInto(&Impact::doubleHitFraction));
        auto* acceptAll = new SwitchRow(
            localizedText(l, "Accept all", "全部接受"), s.acceptAll,
            [later](bool on) { later([=](TransferPageState& state) { state.setAcceptAll(on); }); }, box);
        acceptAll->setObjectName(QStringLiteral("impactAcceptAll"));
        rows->addWidget(acceptAll);
    } else {
        rows->addWidget(makeChoiceRow<WindowType>(
            localizedText(l, "Window", "窗函数"), s.window, enumValues<WindowType>(), {},
            [&l](WindowType w) { return toQString(windowTypeLabel(l, w)); },
            [later](const WindowType& w) { later([=](TransferPageState& state) { state.setWindow(w); }); }, {}, box));
        rows->addWidget(makeChoiceRow<int>(
            localizedText(l, "Overlap", "重叠"), s.overlap,
            std::vector<int>(std::begin(transferOverlaps), std::end(transferOverlaps)), {},
            [](int p) { return QString::number(p) + QStringLiteral(" %"); },
            [later](const int& p) { later([=](TransferPageState& state) { state.setOverlap(p); }); }, {}, box));
        // Mode and count are set by one call, so each of the two rows carries a copy of the
        // other's value. The copies cannot go stale through these rows, as every change builds
        // them anew.
        const int count = s.avgNum;
        rows->addWidget(makeChoiceRow<TransferAverageMode>(
            localizedText(l, "Averaging", "平均方式"), s.avgMode, enumValues<TransferAverageMode>(), {},
            [&l](TransferAverageMode m) { return toQString(transferAverageModeLabel(l, m)); },
            [later, count](const TransferAverageMode& m) {
                later([=](TransferPageState& state) { state.setAveraging(m, count); });
            },
            {}, box));
        const TransferAverageMode mode = s.avgMode;
        rows->addWidget(makeChoiceRow<int>(
            localizedText(l, "Averages", "平均次数"), s.avgNum, {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}, {},
            numberText,
            [later, mode](const int& n) { later([=](TransferPageState& state) { state.setAveraging(mode, n); }); }, {},
            box));
    }
    // Listed from +Z down to -Z, as directionText() names them. The two direction rows below share
    // one setter and, like the averaging rows, each passes on the other's value.
    const std::vector<int> directions{3, 2, 1, 0, -1, -2, -3};
    const int responseDirection = s.responseDirection;
    const int referenceDirection = s.referenceDirection;
    rows->addWidget(makeChoiceRow<int>(
        localizedText(l, "Response direction (UFF)", "响应方向（UFF）"), responseDirection, directions, {},
        directionText,
        [later, referenceDirection](const int& d) {
            later([=](TransferPageState& state) { state.setDirections(d, referenceDirection); });
        },
        {}, box));
    rows->addWidget(makeChoiceRow<int>(
        localizedText(l, "Reference direction (UFF)", "参考方向（UFF）"), referenceDirection, directions, {},
        directionText,
        [later, responseDirection](const int& d) {
            later([=](TransferPageState& state) { state.setDirections(responseDirection, d); });
        },
        {}, box));
    return box;
}

// Builds the chart of the last hit with the texts and buttons under it. The texts stay empty here
// and both buttons keep their defaults until refreshHit() fills them in, which the refreshView()
// at the end of layOut() brings about.
QWidget* TransferPage::buildHitPanel(QWidget* parent)
{
    const AppLocalizations& l = localizations();
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("impactPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    hitChart_ = new ImpactHitChart(services.scheduler, l, panel);
    hitChart_->setObjectName(QStringLiteral("impactHitChart"));
    const TransferPageState* state = state_.get();
    // Borrows the state by raw pointer, on the same terms as the curve chart's source.
    hitChart_->setSource([state] { return state->lastHit(); });
    column->addWidget(hitChart_, 1);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(12, 0, 12, 0);
    controls->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    hitProblems = new QLabel(panel);
    hitProblems->setObjectName(QStringLiteral("impactHitProblems"));
    hitProblems->setWordWrap(true);
    QPalette palette = hitProblems->palette();
    palette.setColor(QPalette::WindowText, redColor);
    hitProblems->setPalette(palette);
    texts->addWidget(hitProblems);
    hitStatus = new QLabel(panel);
    hitStatus->setObjectName(QStringLiteral("impactHitStatus"));
    hitStatus->setWordWrap(true);
    texts->addWidget(hitStatus);
    controls->addLayout(texts, 1);
    hitCounter = new QLabel(panel);
    hitCounter->setObjectName(QStringLiteral("impactHitCounter"));
    QFont bold = hitCounter->font();
    bold.setBold(true);
    hitCounter->setFont(bold);
    controls->addWidget(hitCounter);
    acceptButton_ = new QPushButton(localizedText(l, "Accept", "接受"), panel);
    acceptButton_->setObjectName(QStringLiteral("impactAccept"));
    rejectButton_ = new QPushButton(localizedText(l, "Reject", "拒绝"), panel);
    rejectButton_->setObjectName(QStringLiteral("impactReject"));
    // The state tells the page of the change: the buttons stay, only their state and the texts change.
    connect(acceptButton_, &QPushButton::clicked, this, [this] { guard([&] { state_->acceptHit(); }); });
    connect(rejectButton_, &QPushButton::clicked, this, [this] { guard([&] { state_->rejectHit(); }); });
    controls->addWidget(acceptButton_);
    controls->addWidget(rejectButton_);
    column->addLayout(controls);
    return panel;
}

// Brings the hit panel in line with the state; without impact excitation there is no panel and
// nothing happens.
void TransferPage::refreshHit()
{
    if (!hitPanel)
        return;
    hitCounter->setText(toQString(state_->hitsCounterText()));
    // The problems a line each, then what happens with the hit: the last line.
    const QString status = toQString(state_->hitStatusText());
    // Splits at the last line break: "A\nB\nC" gives the problems "A\nB" and the status "C". A
    // text without a break is all status, and the problems label is hidden so that it takes no
    // room.
    const qsizetype split = status.lastIndexOf(QLatin1Char('\n'));
    hitProblems->setText(split < 0 ? QString() : status.left(split));
    hitProblems->setVisible(split >= 0);
    hitStatus->setText(split < 0 ? status : status.mid(split + 1));
    // Both buttons can be pressed only while a hit waits for a decision.
    const bool waiting = state_->hitWaiting();
    acceptButton_->setEnabled(waiting);
    rejectButton_->setEnabled(waiting);
    const std::optional<TransferInputs> chosen = state_->chosenInputs();
    const std::vector<std::string>& units = state_->analyzer().inputUnits();
    // An index beyond the known units gives an empty unit instead of reading past the end of the
    // list.
    const auto unitOf = [&units](std::size_t input) { return input < units.size() ? units[input] : std::string(); };
    hitChart_->setUnits(chosen ? unitOf(chosen->reference) : std::string(),
                        chosen ? unitOf(chosen->response) : std::string());
    hitChart_->setMagnitudeScale(state_->settings().magnitudeDecibels ? TransferMagnitudeScale::decibel
                                                                      : TransferMagnitudeScale::log);
}

// Renews everything that can change without a new layout: the message, the header, the axis scale,
// the values, the hit panel and the playback bar. It keeps the widgets, so unlike layOut() it can
// run inside a button's signal.
void TransferPage::refreshView()
{
    if (!laidOut)
        return;
    const std::string refusal = state_->refusalText();
    const std::string pageMessage = state_->pageMessage();
    // The refusal comes first and the page's message follows on a line of its own; with both
    // empty, the label is hidden.
    std::string shown = refusal;
    if (!pageMessage.empty())
        shown += (shown.empty() ? "" : "\n") + pageMessage;
    message->setText(toQString(shown));
    message->setVisible(!shown.empty());

    const AppLocalizations& l = localizations();
    QString text = toQString(state_->pageName());
    const std::optional<TransferInputs> chosen = state_->chosenInputs();
    // While the state refuses to measure, the header shows the name alone: a pair and an estimator
    // would suggest a running analysis.
    if (chosen && refusal.empty()) {
        const std::vector<TransferInputChoice> choices = state_->inputChoices();
        const auto labelOf = [&](std::size_t input) {
            for (const TransferInputChoice& choice : choices)
                if (choice.input == static_cast<int>(input))
                    return toQString(choice.label);
            // An input that is not among the choices is shown by its number counted from one:
            // index 0 reads "1".
            return QString::number(input + 1);
        };
        const TransferSettings& s = state_->settings();
        text += QStringLiteral("  ·  ") + labelOf(chosen->response) + QStringLiteral(" / ") +
                labelOf(chosen->reference) + QStringLiteral("  ·  ") + toQString(transferEstimatorLabel(s.estimator)) +
                QStringLiteral(", ") + toQString(transferFormLabel(l, s.form));
    }
    header->setText(text);
    chart_->setMagnitudeScale(state_->settings().magnitudeDecibels ? TransferMagnitudeScale::decibel
                                                                   : TransferMagnitudeScale::log);
    // The value rows can depend on settings as well as on the curve, so the check for an unchanged
    // curve in refreshValues() must not hold them back here.
    shownCurve.reset();
    refreshValues();
    if (playbackBar_)
        playbackBar_->rebuild();
}

// Runs on every timer tick and from refreshView(). The labels are rewritten only for a curve other
// than the one last shown.
void TransferPage::refreshValues()
{
    if (!laidOut)
        return;
    // A hit waits or goes without a new average: the panel follows every tick.
    refreshHit();
    const TransferCurvePtr now = state_->curve();
    // Curves are compared by pointer, not by content. While there is no curve, the rows are
    // written on each tick, so that what the state says in the meantime still appears.
    if (now == shownCurve && shownCurve)
        return;
    shownCurve = now;
    const std::vector<TransferPageState::Row> rows = state_->valueRows();
    for (std::size_t j = 0; j < rows.size() && j < valueLabels.size(); ++j) {
        valueTitles[j]->setText(toQString(rows[j].title));
        valueLabels[j]->setText(toQString(rows[j].value));
    }
}

// Asks for a path and hands it to exportTo(), starting from the page's name: "run1" offers
// "run1-transfer.uff" in the records folder.
void TransferPage::exportCurve()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    // A dialog whose folder is missing starts in the working folder: the records folder is made before a first
    // recording would make it. Where that fails, the write tells the cause.
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, so a folder that
    // cannot be made still lets the user pick another place.
    fs::create_directories(recordsFolder(), ignored);
    const fs::path start = recordsFolder() / (state_->pageName() + "-transfer.uff");
    // The dialog runs its own event loop, in which the page can be closed and destroyed; it must
    // be checked before any member is touched again.
    QPointer<TransferPage> self(this);
    const QString chosen = chooser(this, localizedText(l, "Export", "导出"), toQString(start.string()));
    if (!self || chosen.isEmpty())
        return;
    exportTo(fs::path(toStdString(chosen)));
}

// Writes the current curve and tells the outcome in a snack bar. Returns the path written, or an
// empty path when there was nothing to write or the writing failed. The path is used as given: no
// extension is added.
fs::path TransferPage::exportTo(const fs::path& path)
{
    const AppLocalizations& l = localizations();
    const std::string failed = std::string(localized(l, "Export failed", "导出失败"));
    // Holding the pointer keeps this curve alive for the whole export, even if the state moves on
    // to a newer one.
    const TransferCurvePtr shown = state_->curve();
    // A curve without points or without a completed average counts as nothing measured, and no
    // file is started.
    if (!shown || shown->h.empty() || shown->averages < 1) {
        context().showSnackBar(failureText(l, failed, localized(l, "nothing measured yet", "尚无测量结果")),
                               exportMessageDuration);
        return {};
    }
    try {
        std::string extension = path.extension().string();
        // Lower case makes "A.CSV" a CSV file too. Any other extension, or none, is written as
        // UFF. The detour through unsigned char is needed because std::tolower is undefined for
        // negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".csv")
            writeTransferCsv(path, *shown);
        else
            writeTransferUff(path, *shown, state_->analyzer().spectra(), state_->uffDescription());
    } catch (const std::exception& e) {
        context().showSnackBar(failureText(l, failed, failureCauseText(l, e)), exportMessageDuration);
        return {};
    }
    context().showSnackBar(std::string(localized(l, "Export success", "导出成功")) + ": " + path.string(),
                           exportMessageDuration);
    return path;
}

// Gives the text only while it can be seen: isVisible() is also false when a parent is hidden, so
// a page not shown yields an empty text.
QString TransferPage::messageText() const
{
    return message && message->isVisible() ? message->text() : QString();
}

// Empty until the first layOut() has made the header.
QString TransferPage::headerText() const
{
    return header ? header->text() : QString();
}

// One "title: value" text per row, as the labels show them now; empty before the first layOut().
QStringList TransferPage::valueTexts() const
{
    QStringList texts;
    for (std::size_t j = 0; j < valueLabels.size(); ++j)
        texts.push_back(valueTitles[j]->text() + QStringLiteral(": ") + valueLabels[j]->text());
    return texts;
}

// Reads the settings back from the widgets rather than from the state, so it tells what the user
// sees. Choice rows and text rows are listed; the accept-all switch is not.
QStringList TransferPage::settingTexts() const
{
    QStringList texts;
    if (!settingsColumn)
        return texts;
    for (const TappableRow* row : settingsColumn->findChildren<TappableRow*>()) {
        if (const auto* choice = qobject_cast<const ChoiceRow*>(row)) {
            texts.push_back(choice->labelText() + QStringLiteral(": ") + choice->valueText());
        } else if (qobject_cast<const TextValueRow*>(row)) {
            // The label over the value, as the row lays them out.
            const QList<QLabel*> labels = row->findChildren<QLabel*>();
            if (labels.size() >= 2)
                texts.push_back(labels.front()->text() + QStringLiteral(": ") + labels.back()->text());
        }
    }
    return texts;
}

// This and the two methods below test hitPanel rather than their own label: layOut() clears
// hitPanel but not the label pointers, which may still point into a deleted body.
QString TransferPage::hitCounterText() const
{
    return hitPanel ? hitCounter->text() : QString();
}

// Keeps the line breaks between the problems; empty when the hit has none.
QString TransferPage::hitProblemsText() const
{
    return hitPanel ? hitProblems->text() : QString();
}

// The last line of the state's text alone; what comes before it is in hitProblemsText().
QString TransferPage::hitStatusText() const
{
    return hitPanel ? hitStatus->text() : QString();
}

} // namespace sonvarex::ui
