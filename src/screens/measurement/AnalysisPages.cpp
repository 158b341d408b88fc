/*
 * Lays out the acoustic or vibration analysis page, live or replayed, as a Qt view over an
 * AnalysisPageState that owns the measurement, the chosen view and the texts. started hands the
 * state its context, builds the first layout and only then opens the state. From there the state's
 * changed callback leads to refreshView, which copies the state into the widgets that exist. A
 * turn of the page, another view or the return from a settings page goes through layOut, which
 * replaces the whole body. Options and Triggers go through visitSettingsPage, which stops the
 * analysis first and lets the state restart it afterwards.
 */
#include "screens/measurement/AnalysisPages.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <exception>

#include "charts/BandChart.h"
#include "charts/LevelHistoryChart.h"
#include "charts/RecordWaveformChart.h"
#include "charts/SpectrogramChart.h"
#include "charts/SpectrumChart.h"
#include "charts/TimeChart.h"
#include "forms/ConfirmDialog.h"
#include "forms/FormDialog.h"
#include "model/Console.h"
#include "model/Transducer.h"
#include "screens/measurement/InputColours.h"
#include "screens/measurement/InputSelector.h"
#include "screens/measurement/MeasurementPanel.h"
#include "screens/measurement/PanelValues.h"
#include "screens/measurement/RecordControlPanel.h"
#include "screens/measurement/RecordPlaybackBar.h"
#include "storage/AnalysisSettingsStore.h"
#include "ui/Icons.h"
#include "ui/LentRecordStore.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// The result holds references into services, so services must outlive every state built from it.
PageEnvironment environmentOf(AppServices& services)
{
    return {services.scheduler, services.wakeLock, services.permissions};
}

// The tab or button of a view; the spectrum view's is the page kind's spectrum name.
QString viewTitle(const AppLocalizations& l, AnalysisView view, const QString& spectrumView)
{
    // No default case: a compiler that checks switches over enums can then name a view left out.
    // The return below is reached only by a value outside the enumeration.
    switch (view) {
    case AnalysisView::time:
        return localizedText(l, "Time", "时域");
    case AnalysisView::spectrum:
        return spectrumView;
    case AnalysisView::spectrogram:
        return localizedText(l, "Spectrogram", "时频图");
    case AnalysisView::history:
        return localizedText(l, "History", "历史");
    }
    return {};
}

// Only the vibration pages place their frames by a trigger.
bool hasTriggers(AnalysisKind kind)
{
    switch (kind) {
    case AnalysisKind::vibration:
        return true;
    case AnalysisKind::acoustic:
        return false;
    }
    return false;
}

// The legend is rich text, so the label is escaped: a "<" or "&" in a name would otherwise be read
// as markup. The text is put in last, so a "%1" inside a name is not taken for a placeholder.
QString colouredText(const QString& text, int input)
{
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(inputColour(input).name(), text.toHtmlEscaped());
}

} // namespace

// Makes only the outer layout and the title actions. The body waits for started, because its texts
// need the navigator. The kind decides whether the triggers or the reset action is made, and
// titleActions tests for both.
AnalysisPage::AnalysisPage(AppServices& services, AnalysisPageLinks links, std::unique_ptr<AnalysisPageState> state,
                           QWidget* parent)
    : Page(parent), services(services), links(std::move(links)), state_(std::move(state))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    optionsAction = new QAction(this);
    optionsAction->setIcon(tintedIcon(icons::settings, Qt::white));
    connect(optionsAction, &QAction::triggered, this, [this] { openAnalysisOptions(); });
    switch (state_->kind()) {
    case AnalysisKind::vibration:
        triggersAction = new QAction(this);
        triggersAction->setIcon(QIcon(svgPixmap(QStringLiteral(":/images/trigger.svg"), QSize(24, 24), Qt::white)));
        connect(triggersAction, &QAction::triggered, this, [this] { openTriggers(); });
        break;
    case AnalysisKind::acoustic:
        resetAction = new QAction(this);
        resetAction->setObjectName(QStringLiteral("resetSoundLevelMeters"));
        connect(resetAction, &QAction::triggered, this,
                [this] { guard([&] { state_->restartSoundLevelMeters(); }); });
        break;
    }
}

AnalysisPage::~AnalysisPage()
{
    // The charts and panels read the analysis: they go before it.
    delete body;
    // The state is a member and is destroyed after this body, while QPointers to the page are
    // still set. With body null, refreshView returns at once if the state notifies during that
    // time.
    body = nullptr;
}

// The page can be asked for its title before it has a navigator and so a language; English serves
// until then. layOut emits titleChanged, so the title is read again in the page's language.
QString AnalysisPage::title() const
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    switch (state_->kind()) {
    case AnalysisKind::acoustic:
        return localizedText(l, "Acoustic", "声学分析");
    case AnalysisKind::vibration:
        return localizedText(l, "Vibration", "振动分析");
    }
    return {};
}

// The texts are set here and not in the constructor, since the language is known only once the
// page has a navigator. Options comes last on both kinds.
QList<QAction*> AnalysisPage::titleActions()
{
    // Both layouts: the window keeps its title bar when it is wider than high.
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    optionsAction->setToolTip(localizedText(l, "Options", "参数设置"));
    QList<QAction*> actions;
    if (triggersAction) {
        triggersAction->setToolTip(localizedText(l, "Triggers", "触发管理"));
        actions.push_back(triggersAction);
    }
    if (resetAction) {
        resetAction->setText(localizedText(l, "Reset", "重置"));
        resetAction->setToolTip(
            localizedText(l, "Restart the maxima and the equivalent level", "重新开始最大值和等效声级"));
        actions.push_back(resetAction);
    }
    actions.push_back(optionsAction);
    return actions;
}

bool AnalysisPage::mayLeave()
{
    // An idle page leaves without a question; only a busy one asks.
    if (!state_->isPageBusy())
        return true;
    return confirmStopAnalysis();
}

bool AnalysisPage::confirmStopAnalysis()
{
    const AppLocalizations& l = localizations();
    const auto answer = showConfirmDialog(this, localizedText(l, "Notification", "注意"),
                                          toQString(state_->leaveQuestion()), localizedText(l, "Cancel", "取消"),
                                          localizedText(l, "OK", "确定"));
    // A dialog closed without an answer counts as Cancel, so the analysis goes on.
    return answer.value_or(false);
}

// The order matters: the context gives the state its language and its place for messages, and the
// callback and the layout must stand before open, so that what open reports or changes has widgets
// to show it.
void AnalysisPage::started()
{
    state_->setContext(&context());
    QPointer<AnalysisPage> self(this);
    state_->changed = [self] {
        if (self)
            self->refreshView();
    };
    // A square page counts as portrait, here and in resizeEvent.
    landscape_ = width() > height();
    layOut();
    guard([&] { state_->open(); });
}

void AnalysisPage::closing()
{
    guard([&] { state_->close(); });
}

void AnalysisPage::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    // Only a change between wide and high builds a new layout; any other resize is left to the Qt
    // layouts. Going from 800 x 600 to 900 x 600 keeps the landscape layout, going to 800 x 800
    // builds the portrait one. Resizes before the first layout are ignored, as started measures
    // the page itself.
    const bool wide = event->size().width() > event->size().height();
    if (laidOut && wide != landscape_) {
        landscape_ = wide;
        layOut();
    }
}

// The line stays in place when there is nothing to say; refreshView sets its height.
QWidget* AnalysisPage::buildMessageLine(QWidget* parent)
{
    message = new QLabel(parent);
    message->setObjectName(QStringLiteral("pageMessage"));
    message->setWordWrap(true);
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, redColor);
    message->setPalette(palette);
    message->setContentsMargins(12, 0, 12, 0);
    return message;
}

// Builds the chart of the state's current view and, on a live page in landscape, the clock over
// it. The five chart pointers are cleared first because the old charts go with the old body.
// Afterwards exactly one is set, and refreshView finds the chart to feed by testing them.
QWidget* AnalysisPage::buildChartArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& l = localizations();
    timeChart_ = nullptr;
    spectrumChart_ = nullptr;
    bandChart_ = nullptr;
    spectrogramChart_ = nullptr;
    historyChart_ = nullptr;
    // Only the chart of the current view runs: a hidden chart would refresh for nothing.
    QWidget* chart = nullptr;
    switch (state_->view) {
    case AnalysisView::spectrogram:
        spectrogramChart_ = new SpectrogramChart(services.scheduler, l, area);
        // Without the stores the view keeps its defaults: no failure crosses the event loop.
        try {
            const AnalysisSettings& settings = getAnalysisSettings();
            spectrogramChart_->setViewSettings(
                {settings.spectrogramSpan, settings.spectrogramTop, settings.spectrogramRange});
        } catch (const std::exception& e) {
            consoleLine(std::string("Spectrogram settings not read: ") + e.what());
        }
        // An edit is written before anything else happens. Only when the write fails is the chart
        // touched again, and by then the state has told the failure.
        spectrogramChart_->setOnEdited([this](const SpectrogramViewSettings& edited) {
            guard([&] {
                if (state_->setSpectrogramView(edited.span, edited.top, edited.range) || !spectrogramChart_)
                    return;
                // Not written: the view shows the stored values again.
                const AnalysisSettings& stored = getAnalysisSettings();
                spectrogramChart_->setViewSettings(
                    {stored.spectrogramSpan, stored.spectrogramTop, stored.spectrogramRange});
            });
        });
        // Rows of at most the plot's pixels, but enough that a new column never recolours the whole grid.
        spectrogramChart_->setOnPixelRows(
            [this](int rows) { state_->setSpectrogramRows(std::max(SpectrogramChart::leastCells, rows)); });
        chart = spectrogramChart_;
        break;
    case AnalysisView::spectrum:
        // The spectrum view is a different chart on each kind: FFT lines for vibration, CPB bands
        // for acoustic. Both open the same Add Cursor dialog.
        switch (state_->kind()) {
        case AnalysisKind::vibration:
            spectrumChart_ = new SpectrumChart(services.scheduler, l, area);
            spectrumChart_->setShowCursors(true);
            spectrumChart_->setOnAddCursor([this] { addCursor(); });
            spectrumChart_->setOnAxesNotSaved(
                [this](const std::exception& failure) { guard([&] { state_->tellSettingsNotSaved(failure); }); });
            chart = spectrumChart_;
            break;
        case AnalysisKind::acoustic:
            bandChart_ = new BandChart(services.scheduler, l, area);
            bandChart_->setOnAddCursor([this] { addCursor(); });
            chart = bandChart_;
            break;
        }
        break;
    case AnalysisView::time:
        timeChart_ = new TimeChart(services.scheduler, l, area);
        chart = timeChart_;
        break;
    case AnalysisView::history:
        historyChart_ = new LevelHistoryChart(services.scheduler, l, area);
        chart = historyChart_;
        break;
    }
    // chart is set by each case above, and setView replaces a view the page lacks by the time
    // chart. A new AnalysisView needs a case here, or this line would use a null pointer.
    chart->setObjectName(QStringLiteral("chart"));
    grid->addWidget(chart, 0, 0);
    clock_ = nullptr;
    // A clock exists only in landscape and only over a live analysis, so clock_ is null in the
    // other layouts.
    if (landscape_ && state_->liveAnalysis()) {
        clock_ = new RecordingClock(l, *state_->liveAnalysis(), services.scheduler, area);
        int right = 16;
        switch (state_->kind()) {
        case AnalysisKind::acoustic:
            right = 8;
            break;
        case AnalysisKind::vibration:
            right = 16;
            break;
        }
        // 8 into the plot, below the chart's title row and its tool buttons (about 40 high).
        clock_->setContentsMargins(0, 48, right, 0);
        grid->addWidget(clock_, 0, 0, Qt::AlignTop | Qt::AlignRight);
        // The clock shares the grid cell with the chart, so it has to be raised to be drawn above
        // it.
        clock_->raise();
    }
    return area;
}

// Gives one of three widgets: the record controls of a live analysis, the playback bar of a
// record, or an empty widget under the bar's name, so that the layouts can add the result without
// a test.
QWidget* AnalysisPage::buildRecordControl(QWidget* parent)
{
    recordPanel_ = nullptr;
    if (LiveAnalysis* live = state_->liveAnalysis()) {
        recordPanel_ = new RecordControlPanel(*this, *live, recordModeOf(state_->kind()), landscape_,
                                              services.scheduler, services.permissions, parent);
        return recordPanel_;
    }
    playbackBar_ = nullptr;
    RecordAnalysis* record = state_->playback() ? state_->playback()->recordAnalysis() : nullptr;
    if (!record) {
        // An analysis that is no record's has nothing to replay.
        auto* empty = new QWidget(parent);
        empty->setObjectName(QStringLiteral("playbackBar"));
        return empty;
    }
    // The bar shows a single channel. Both -1 (all inputs together) and no input at all become
    // channel 0, while input 2 stays channel 2. refreshView maps later selections in the same way.
    const int channel = std::max(0, state_->selectedInputIndex().value_or(0));
    playbackBar_ = new RecordPlaybackBar(*record, landscape_, channel, services.scheduler, localizations(), parent);
    playbackBar_->chart()->setContext(&context());
    // The bar's callbacks hold the page weakly, so a call that comes after the page is gone does
    // nothing.
    QPointer<AnalysisPage> self(this);
    playbackBar_->guarded = [self](const std::function<void()>& action) {
        if (self)
            self->guard(action);
    };
    playbackBar_->changed = [self] {
        if (self)
            self->refreshView();
    };
    return playbackBar_;
}

// The name stands on the left, the input tabs on the right and the legend on its own line below.
// All are made empty; refreshView fills them and decides which are visible.
void AnalysisPage::buildHeader(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    nameLabel = new QLabel(body);
    nameLabel->setObjectName(QStringLiteral("pageName"));
    header->addWidget(nameLabel);
    header->addStretch(1);
    inputTabs = new QTabBar(body);
    inputTabs->setObjectName(QStringLiteral("inputTabs"));
    inputTabs->setExpanding(false);
    inputTabs->setDrawBase(false);
    inputTabs->setFixedHeight(32);
    // tabBarClicked comes only from the user, whereas currentChanged would also answer the
    // setCurrentIndex in refreshView and send the selection back to the state. A click beside the
    // tabs gives -1 and is ignored.
    connect(inputTabs, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0)
            state_->setSelectedTab(tab);
    });
    header->addWidget(inputTabs);
    column->addLayout(header);
    legend = new QLabel(body);
    legend->setObjectName(QStringLiteral("legend"));
    legend->setTextFormat(Qt::RichText);
    legend->setContentsMargins(12, 0, 12, 0);
    column->addWidget(legend);
}

QWidget* AnalysisPage::buildCaptionLine(QWidget* parent)
{
    caption = new QLabel(parent);
    caption->setObjectName(QStringLiteral("recordCaption"));
    caption->setWordWrap(true);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    caption->setPalette(palette);
    caption->setContentsMargins(12, 0, 12, 0);
    caption->setVisible(!state_->isLive());
    return caption;
}

// Replaces the whole body for the current orientation and view, then fills it through refreshView.
// It may be called at any time: without a navigator it does nothing, and a body that stands is
// hidden at once and deleted later from the event loop.
void AnalysisPage::layOut()
{
    if (!navigator())
        return;
    ++layouts;
    laidOut = true;
    // The old layout may be running the handler that asked for the new one.
    if (body) {
        body->hide();
        layout()->removeWidget(body);
        body->deleteLater();
    }
    // The old widgets die with the old body, so no pointer to them may stay. Each orientation sets
    // only its own: portrait the view tabs, landscape the view buttons. The message, the caption
    // and the panel need no clearing, as both layouts build them again.
    nameLabel = nullptr;
    inputTabs = nullptr;
    legend = nullptr;
    viewTabs = nullptr;
    timeButton = nullptr;
    spectrumButton = nullptr;
    spectrogramButton = nullptr;
    historyButton = nullptr;
    state_->fullScreen = landscape_;

    const AppLocalizations& l = localizations();
    QString secondView;
    switch (state_->kind()) {
    case AnalysisKind::acoustic:
        secondView = QStringLiteral("CPB");
        break;
    case AnalysisKind::vibration:
        secondView = QStringLiteral("FFT");
        break;
    }
    body = new QWidget(this);
    layout()->addWidget(body);
    // The panel is made before the orientation's layout, because buildMainColumn adds it to the
    // column.
    panel_ = new MeasurementPanel(services.scheduler, l, body);
    panel_->setRunning([this] { return state_->isAnalysisRunning(); });
    // A replay's last slice comes with its end, after which a stopped page keeps what it showed: the values are
    // read once more while the chains still hold the whole record.
    if (RecordAnalysis* replay = state_->playback() ? state_->playback()->recordAnalysis() : nullptr)
        replay->onFinished = [panel = QPointer<MeasurementPanel>(panel_)] {
            if (panel)
                panel->refresh();
        };

    if (landscape_)
        layOutLandscape(secondView);
    else
        layOutPortrait(secondView);
    body->show();
    emit titleChanged();
    // The new widgets are still empty; this gives them their texts, values and analysers.
    refreshView();
}

// The part both orientations share, from top to bottom: message, caption, header, values, chart.
// The chart alone has a stretch, so it takes the height the others leave.
QVBoxLayout* AnalysisPage::buildMainColumn()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(buildMessageLine(body));
    column->addWidget(buildCaptionLine(body));
    // The input tabs and the legend in both layouts: without them only one input shows.
    buildHeader(column);
    column->addWidget(panel_);
    column->addWidget(buildChartArea(body), 1);
    return column;
}

// The view tabs stand below the main column and the record controls at the very bottom.
void AnalysisPage::layOutPortrait(const QString& secondView)
{
    QVBoxLayout* column = buildMainColumn();
    body->setLayout(column);
    viewTabs = new QTabBar(body);
    viewTabs->setObjectName(QStringLiteral("viewTabs"));
    viewTabs->setExpanding(true);
    const std::vector<AnalysisView> views = state_->views();
    for (const AnalysisView view : views) {
        viewTabs->addTab(viewTitle(localizations(), view, secondView));
        if (view == state_->view)
            viewTabs->setCurrentIndex(viewTabs->count() - 1);
    }
    // The handler keeps its own copy of the list the tabs were made from, so a tab's index finds
    // the view it was made for.
    connect(viewTabs, &QTabBar::tabBarClicked, this, [this, views](int tab) {
        if (tab >= 0 && static_cast<std::size_t>(tab) < views.size())
            showView(views[static_cast<std::size_t>(tab)]);
    });
    column->addWidget(viewTabs);
    column->addWidget(buildRecordControl(body));
}

// A rail on the left holds the record controls at the top and one button per view at the bottom;
// the main column takes the rest of the width.
void AnalysisPage::layOutLandscape(const QString& secondView)
{
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* rail = new QVBoxLayout;
    rail->setContentsMargins(0, 0, 0, 0);
    rail->addWidget(buildRecordControl(body));
    rail->addStretch(1);
    // The shown view's button is darkened once, when it is built. That is enough, since choosing
    // another view builds a new layout and with it new buttons.
    auto viewButton = [&](const QString& text, AnalysisView view) {
        auto* button = new QPushButton(text, body);
        button->setFlat(true);
        // At least 80, as wide as the rail where the record controls widen it.
        button->setMinimumWidth(80);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAutoFillBackground(true);
        button->setStyleSheet(view == state_->view
                                  ? QStringLiteral("QPushButton { background: rgba(0,0,0,31); padding: 8px; border: none; }")
                                  : QStringLiteral("QPushButton { background: white; padding: 8px; border: none; }"));
        connect(button, &QPushButton::clicked, this, [this, view] { showView(view); });
        rail->addWidget(button);
        return button;
    };
    for (const AnalysisView view : state_->views()) {
        QPushButton* button = viewButton(viewTitle(localizations(), view, secondView), view);
        switch (view) {
        case AnalysisView::time:
            timeButton = button;
            break;
        case AnalysisView::spectrum:
            spectrumButton = button;
            break;
        case AnalysisView::spectrogram:
            spectrogramButton = button;
            break;
        case AnalysisView::history:
            historyButton = button;
            break;
        }
    }
    row->addLayout(rail);
    row->addLayout(buildMainColumn(), 1);
}

// Copies the state into the current layout and can run any number of times. It returns while there
// is no body, and widgets that only some layouts or views have are tested before use.
void AnalysisPage::refreshView()
{
    if (!body)
        return;
    AnalysisPageState& s = *state_;
    const AppLocalizations& l = localizations();

    const QString text = toQString(s.pageMessage());
    // setFixedHeight sets both the minimum and the maximum height. A text that follows an empty
    // one must therefore free both, or it would stay cut to 12 pixels.
    message->setText(text);
    // Nothing to say leaves a gap of 12.
    if (text.isEmpty())
        message->setFixedHeight(12);
    else
        message->setMinimumHeight(0), message->setMaximumHeight(QWIDGETSIZE_MAX);

    if (caption && !s.isLive())
        caption->setText(toQString(s.caption()));

    const std::vector<int> inputs = s.shownInputs();
    const bool together = s.allInputsTogether();
    if (nameLabel) {
        const QString name = toQString(s.pageName());
        nameLabel->setText(together ? name : shortHeaderName(name));
        inputTabs->setVisible(!together);
        const QStringList labels = inputSelectorLabels(l, inputs);
        // The tabs are made again only when their labels differ. A refresh with the same inputs
        // thus keeps the tabs, rather than removing and adding them at every change of the state.
        QStringList current;
        for (int i = 0; i < inputTabs->count(); ++i)
            current.push_back(inputTabs->tabText(i));
        if (current != labels) {
            while (inputTabs->count())
                inputTabs->removeTab(0);
            for (const QString& label : labels)
                inputTabs->addTab(label);
        }
        // The selected tab can lie beyond the tabs once fewer inputs are shown: with tab 2
        // selected and two tabs left, the bar keeps its own current tab.
        if (s.selectedTab < inputTabs->count())
            inputTabs->setCurrentIndex(s.selectedTab);
        // At least 200 wide, and wider when the labels need it: a hint of 150 gives 200, one of
        // 260 gives 260.
        inputTabs->setFixedWidth(std::max(200, inputTabs->sizeHint().width()));
    }

    const auto selected = s.selectedInputIndex();
    if (legend) {
        const std::vector<TransducerPtr> transducers = s.legendTransducers();
        QString html;
        auto label = [](const TransducerPtr& t) {
            return t ? toQString(transducerLabel(*t)) : QStringLiteral("--");
        };
        // With -1 all transducers are listed, each in the colour of its position; with an index
        // only that one, in the same colour as in the full list. For two inputs, -1 gives both in
        // colours 0 and 1, and 1 gives the second alone in colour 1. Without a selection the text
        // stays empty and the legend is hidden.
        if (!transducers.empty() && selected) {
            if (*selected < 0) {
                for (std::size_t j = 0; j < transducers.size(); ++j) {
                    if (j)
                        html += QStringLiteral(", ");
                    html += colouredText(label(transducers[j]), static_cast<int>(j));
                }
            } else if (static_cast<std::size_t>(*selected) < transducers.size()) {
                html = colouredText(label(transducers[static_cast<std::size_t>(*selected)]), *selected);
            }
        }
        legend->setText(html);
        legend->setVisible(!html.isEmpty());
    }

    if (playbackBar_)
        playbackBar_->setChannel(std::max(0, selected.value_or(0)));
    // The start of the acquisition hands the stored conditions to the recorder after the panel was built.
    if (recordPanel_)
        recordPanel_->refreshView();

    const std::size_t items = s.valueList.size();
    const int columns = landscape_ ? landscapeColumns(inputs.size(), together, items) : portraitColumns(items);
    // Both "all inputs" and "no input" arrive as -1, so the separate flag tells the panel that no
    // input is shown.
    panel_->setContent(&s.valueList, &s.chains(), selected.value_or(-1), !selected.has_value(), columns);

    // The analysers are plain pointers that the charts do not own. They are handed over at every
    // refresh, so a chart follows the analysis when its inputs or chains change.
    const ChartAnalyzers analyzers = s.chartAnalyzers();
    if (timeChart_)
        timeChart_->setAnalyzers(s.chains(), analyzers.scopes);
    if (spectrumChart_)
        spectrumChart_->setAnalyzers(s.chains(), analyzers.ffts);
    if (bandChart_)
        bandChart_->setAnalyzers(s.chains(), analyzers.cpbs);
    if (historyChart_) {
        // Without the settings the view keeps its defaults: no failure crosses the event loop.
        AcousticWeightingMode weighting = AcousticWeightingMode::A;
        bool slow = false;
        try {
            const AnalysisSettings& settings = getAnalysisSettings();
            weighting = settings.cpbWeight;
            slow = isReadoutShown(settings, SoundLevelReadout::LS);
        } catch (const std::exception& e) {
            consoleLine(std::string("History settings not read: ") + e.what());
        }
        // Without an input the chart gets no survey and the index -1.
        historyChart_->setSurvey(s.historySurvey(), s.spectrogramInput().value_or(-1), weighting, slow);
    }
    if (spectrogramChart_) {
        // The rows come first: a new row count can make the state start another spectrogram
        // without notifying, so spectrogram() must be read after it. The lower limit is the same
        // as in the chart's pixel row callback, so both ask for the same count.
        s.setSpectrogramRows(std::max(SpectrogramChart::leastCells, spectrogramChart_->pixelRows()));
        spectrogramChart_->setLive(s.spectrogram(),
                                   std::string(localized(l, "Spectrogram", "时频图")) + " (Hz)",
                                   s.spectrogramLevelUnit());
    }
}

// Choosing the shown view again does nothing, so its chart is not rebuilt.
void AnalysisPage::showView(AnalysisView view)
{
    if (view == state_->view || !state_->hasView(view))
        return;
    // The state takes the view before the layout, because layOut reads it from there to choose the
    // chart and mark the tab or button.
    state_->setView(view);
    // Only the shown chart exists, so a new view is a new layout.
    layOut();
}

void AnalysisPage::openAnalysisOptions()
{
    if (!links.optionsPage)
        return;
    // The edits are made inside the function, which visitSettingsPage runs after the stop, so the
    // candidates start from the settings as they are then. The closing step shares them and
    // commits them through afterOptions.
    visitSettingsPage([this]() -> SettingsVisit {
        // The page edits candidates; the shared settings take them once they are written.
        auto preferences = std::make_shared<PreferencesEdit>();
        auto settings = std::make_shared<AnalysisSettingsEdit>();
        return {links.optionsPage(preferences->candidate(), settings->candidate()),
                [preferences, settings](AnalysisPageState& state) { state.afterOptions(*preferences, *settings); }};
    });
}

// Works like the Options page but edits only the triggers within the analysis settings, so no
// preferences are committed.
void AnalysisPage::openTriggers()
{
    if (!links.triggersPage || !hasTriggers(state_->kind()))
        return;
    visitSettingsPage([this]() -> SettingsVisit {
        auto settings = std::make_shared<AnalysisSettingsEdit>();
        return {links.triggersPage(settings->candidate().triggers),
                [settings](AnalysisPageState& state) { state.afterTriggers(*settings); }};
    });
}

// Runs one visit from the question to the new layout: ask if busy, stop, open the page, and on its
// return commit, restart and lay out. While away is set another visit is refused, so a second tap
// does not push a second page.
void AnalysisPage::visitSettingsPage(const std::function<SettingsVisit()>& open)
{
    if (!navigator() || away)
        return;
    // Asked before anything is touched, so Cancel leaves the analysis running.
    if (state_->isPageBusy() && !confirmStopAnalysis())
        return;
    // Both page kinds wait for the stop before they read the settings and leave.
    state_->stopAnalysis();
    QPointer<AnalysisPage> self(this);
    guard([&] {
        SettingsVisit visit = open();
        if (!visit.page)
            return;
        // Set only once there is a page, because only that page's return clears it.
        away = true;
        // The page refers to what back holds (the candidates it edits) until it is deleted, after the save.
        QObject::connect(visit.page, &QObject::destroyed, [kept = visit.back] {});
        // The connection above holds its own copy of back, so it must be made before back is moved
        // away here.
        navigator()->push(visit.page, [self, back = std::move(visit.back)](std::any) {
            if (!self)
                return;
            // Cleared before the commit, so a failure in it does not block later visits.
            self->away = false;
            self->guard([&] { back(*self->state_); });
            // The analysis may have changed under every view: lay the page out from the new settings.
            self->layOut();
        });
    });
}

void AnalysisPage::addCursor()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    QPointer<AnalysisPage> self(this);
    // Follows the field as it is typed, so the text is at hand after the dialog without reading
    // the widget. It is declared before the dialog because the field's handler writes to it by
    // reference. OK on an untouched field adds a cursor at 100.0 Hz.
    QString remembered = QStringLiteral("100.0");
    FormDialog dialog(this, localizedText(l, "Add Cursor", "添加光标"));
    auto* caption = new QLabel(QStringLiteral("X: (Hz)"), dialog.widget());
    auto* field = new QLineEdit(remembered, dialog.widget());
    field->setObjectName(QStringLiteral("cursorX"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    caption->setBuddy(field);
    QObject::connect(field, &QLineEdit::textChanged, dialog.widget(), [&remembered](const QString& t) { remembered = t; });
    dialog.body()->addWidget(caption);
    dialog.body()->addWidget(field);
    dialog.addButton(localizedText(l, "Cancel", "取消"), [&] { dialog.widget()->reject(); });
    dialog.addButton(localizedText(l, "OK", "确定"), {}, true);
    const bool ok = dialog.exec();
    // The dialog runs its own event loop, in which the page can be deleted; self is therefore
    // tested before any member is used.
    if (!self || !ok)
        return;
    state_->addCursor(toStdString(remembered));
}

// This and the readers below return what the widgets show, and an empty result while the widget
// does not exist.
QString AnalysisPage::messageText() const
{
    return message ? message->text() : QString();
}

QString AnalysisPage::captionText() const
{
    return caption ? caption->text() : QString();
}

QString AnalysisPage::headerName() const
{
    return nameLabel ? nameLabel->text() : QString();
}

QStringList AnalysisPage::inputTabTexts() const
{
    QStringList texts;
    // isVisibleTo asks whether the tabs would show if the page did, so the answer also holds for a
    // page not on screen. While all inputs share the chart the tabs are hidden and the list is
    // empty.
    if (inputTabs && inputTabs->isVisibleTo(this))
        for (int i = 0; i < inputTabs->count(); ++i)
            texts.push_back(inputTabs->tabText(i));
    return texts;
}

QString AnalysisPage::legendText() const
{
    if (!legend)
        return {};
    QString text = legend->text();
    // Removes the colour spans. A "<" within a label was escaped when the legend was built, so
    // only the page's own tags match.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text;
}

// The state keeps the address of the monitor, so the monitor must outlive the page.
VibrationLivePage::VibrationLivePage(AppServices& services, AnalysisPageLinks links, RecordStore& records,
                                     DeviceMonitor& monitor, SensorPtr sensor, QWidget* parent)
    : AnalysisPage(services, std::move(links),
                   std::make_unique<AnalysisPageState>(AnalysisKind::vibration, environmentOf(services),
                                                       std::move(sensor), monitor, lentRecordStore(records)),
                   parent)
{
}

// Differs from the vibration page only in the kind, which brings the reset action, the band chart
// and the history view in place of the triggers, the FFT and the spectrogram.
AcousticLivePage::AcousticLivePage(AppServices& services, AnalysisPageLinks links, RecordStore& records,
                                   DeviceMonitor& monitor, SensorPtr sensor, QWidget* parent)
    : AnalysisPage(services, std::move(links),
                   std::make_unique<AnalysisPageState>(AnalysisKind::acoustic, environmentOf(services),
                                                       std::move(sensor), monitor, lentRecordStore(records)),
                   parent)
{
}

// The playback is shared with the caller and stays alive as long as the page's state. Such a state
// has no live analysis, so buildRecordControl gives the playback bar and the caption line is
// shown.
VibrationPlaybackPage::VibrationPlaybackPage(AppServices& services, AnalysisPageLinks links,
                                             std::shared_ptr<PlaybackAnalysis> playback, QWidget* parent)
    : AnalysisPage(services, std::move(links),
                   std::make_unique<AnalysisPageState>(AnalysisKind::vibration, environmentOf(services),
                                                       std::move(playback)),
                   parent)
{
}

// The acoustic counterpart, with the same sharing of the playback.
AcousticPlaybackPage::AcousticPlaybackPage(AppServices& services, AnalysisPageLinks links,
                                           std::shared_ptr<PlaybackAnalysis> playback, QWidget* parent)
    : AnalysisPage(services, std::move(links),
                   std::make_unique<AnalysisPageState>(AnalysisKind::acoustic, environmentOf(services),
                                                       std::move(playback)),
                   parent)
{
}

} // namespace sonvarex::ui

#include "moc_AnalysisPages.cpp"
