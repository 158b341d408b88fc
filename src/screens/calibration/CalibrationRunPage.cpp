/*
 * Shows a running calibration and passes the user's actions to a CalibrationRunState, which holds
 * the selection, the view and the analysis. The page keeps almost nothing itself: when the state
 * reports a change, the contents are built anew from it. The constructor makes just the banner and
 * an empty scroll area; started() connects the state, builds the contents and then opens the run.
 * Questions to the user go the other way, from the state through an interface that this page
 * answers with dialogs. The views read the analysis directly, so they must be deleted before the
 * state.
 */
#include "screens/calibration/CalibrationRunPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "charts/SpectrumChart.h"
#include "charts/TimeChart.h"
#include "forms/ConfirmDialog.h"
#include "forms/FormDialog.h"
#include "forms/PageScroll.h"
#include "forms/ValueSelectors.h"
#include "screens/calibration/CalibrationPointsTable.h"
#include "screens/calibration/CalibrationToggle.h"
#include "screens/measurement/InputSelector.h"
#include "screens/measurement/MeasurementPanel.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

// Gives true for OK, false for Cancel and no value when the dialog ends without either button.
// Both buttons end it through accept(), so the position picked is written to "chosen" for Cancel
// too; the caller must look at the answer before using it.
std::optional<bool> showModifySensitivityDialog(QWidget* parent, const AppLocalizations& l, const QString& inputLabel,
                                                const QString& sensitivityBefore,
                                                const std::vector<SensitivityChoice>& choices, std::size_t& chosen)
{
    FormDialog frame(parent, localizedText(l, "Modify Sensitivity", "修改灵敏度"));
    frame.body()->addWidget(new QLabel(inputLabel, frame.widget()));
    frame.body()->addWidget(new QLabel(sensitivityBefore, frame.widget()));
    QStringList entries;
    for (const SensitivityChoice& choice : choices)
        entries.push_back(toQString(sensitivityChoiceText(choice)));
    // A position left from a longer list falls back to the first entry: with three choices, 3
    // becomes 0. An empty list gives 0 as well, so 0 does not prove that an entry exists.
    if (chosen >= choices.size())
        chosen = 0;
    // The dropdown changes this copy, by reference, while exec() runs. "chosen" is left alone
    // until the dialog has been answered.
    std::size_t picked = chosen;
    auto* dropdown = new ValueDropdown(entries, static_cast<int>(picked),
                                       [&picked](int position) {
                                           picked = static_cast<std::size_t>(position);
                                           return true;
                                       },
                                       frame.widget());
    dropdown->setObjectName(QStringLiteral("sensitivityChoices"));
    frame.body()->addWidget(dropdown);
    frame.body()->addSpacing(16);
    std::optional<bool> answer;
    frame.addButton(localizedText(l, "Cancel", "取消"), [&] {
        answer = false;
        frame.accept();
    });
    frame.addButton(localizedText(l, "OK", "确定"), [&] {
        answer = true;
        frame.accept();
    }, true);
    if (!frame.exec())
        return std::nullopt;
    chosen = picked;
    return answer;
}

// Answers the state's questions with dialogs over the page, which keeps widgets out of the state.
// It holds a reference to the page, which owns it, and reads language and labels when asked, so an
// answer fits the language of that moment.
class CalibrationRunPage::Questions : public CalibrationRunQuestions {
public:
    explicit Questions(CalibrationRunPage& page) : page(page) {}
    std::optional<bool> confirm(const std::string& message) override
    {
        const AppLocalizations& l = page.localizations();
        return showConfirmDialog(&page, localizedText(l, "Notification", "注意"), toQString(message),
                                 localizedText(l, "Cancel", "取消"), localizedText(l, "OK", "确定"));
    }
    std::optional<bool> modifySensitivity(std::size_t inputIndex, const std::vector<SensitivityChoice>& choices,
                                          std::size_t& chosen) override
    {
        return showModifySensitivityDialog(&page, page.localizations(),
                                           toQString(page.state().runInputLabel(inputIndex)),
                                           toQString(page.state().inputSensitivityText(inputIndex)), choices, chosen);
    }

private:
    CalibrationRunPage& page;
};

namespace {

PageEnvironment environmentOf(AppServices& services)
{
    return {services.scheduler, services.wakeLock, services.permissions};
}

} // namespace

// The contents are left to rebuild(), since they need the navigator's language and context. The
// questions object receives the page while that is still under construction and merely stores the
// reference.
CalibrationRunPage::CalibrationRunPage(AppServices& services, SensorPtr sensor, DeviceMonitor& monitor,
                                       CalibrationSchedulePtr schedule, std::vector<bool> inputs,
                                       StabilityTracker::Clock clock, QWidget* parent)
    : Page(parent), services(services),
      state_(std::make_unique<CalibrationRunState>(environmentOf(services), std::move(sensor), monitor,
                                                   std::move(schedule), std::move(inputs), std::move(clock))),
      questions(std::make_unique<Questions>(*this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("pageMessage"));
    banner->setContentsMargins(12, 0, 12, 0);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::WindowText, redColor);
    banner->setPalette(palette);
    // With no message the banner is a narrow gap above the contents; rebuild() lifts the limit
    // when there is a text.
    banner->setFixedHeight(12);
    banner->setWordWrap(true);
    column->addWidget(banner);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("calibrationScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll, 1);
}

// The order matters because members, the state among them, are destroyed right after this body,
// while Qt deletes child widgets later, in the base class. Left to Qt, charts and table would for
// a moment refer to an analysis that is gone. takeWidget() hands the contents over to the caller,
// hence the delete.
CalibrationRunPage::~CalibrationRunPage()
{
    // The views read the analysis: they go before it.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("calibrationScroll")))
        delete scroll->takeWidget();
    // The toggle stands outside the scroll area and also reads the analysis, so it is deleted
    // separately. Before the first rebuild this is null, which delete accepts.
    delete foot;
    foot = nullptr;
}

QString CalibrationRunPage::title() const
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Calibration", "传感器校准");
}

bool CalibrationRunPage::mayLeave()
{
    // Starts as false so that the page stays open if confirmLeave() fails before it gives an
    // answer.
    bool allowed = false;
    guard([&] { allowed = state_->confirmLeave(*questions); });
    return allowed;
}

// The callback is set before open(), so changes made while opening already reach the page. The
// first rebuild also comes before it, so there is something to see even if opening fails.
void CalibrationRunPage::started()
{
    state_->setContext(&context());
    // A weak pointer: it turns null when the page is deleted, and a late call then does nothing.
    QPointer<CalibrationRunPage> self(this);
    state_->changed = [self] {
        if (self)
            self->rebuild();
    };
    rebuild();
    guard([&] { state_->open(); });
}

void CalibrationRunPage::closing()
{
    guard([&] { state_->close(); });
}

QString CalibrationRunPage::bannerText() const
{
    return banner->text();
}

// Empty until the first rebuild, which creates both labels together; testing one is therefore
// enough.
QString CalibrationRunPage::inputLine() const
{
    return inputLabel ? inputLabel->text() + QStringLiteral(" | ") + sensitivityLabel->text() : QString();
}

// Replaces the selector, panel, chart, tabs, labels, table and toggle in one go and points the
// members at the new ones. A pointer to any of them taken earlier must not be used after this
// call. Whatever has to survive a rebuild, such as the selected tab or the view, belongs in the
// state.
void CalibrationRunPage::rebuild()
{
    if (!navigator())
        return;
    CalibrationRunState& s = *state_;
    const AppLocalizations& l = localizations();
    // A lost sensor ends the run: why a point cannot be measured no longer matters then.
    const std::string lostText = s.sensorLostText();
    const QString lost = toQString(lostText.empty() ? s.unmeasurableText() : lostText);
    banner->setText(lost);
    // A fixed height sets the minimum and the maximum alike, so both have to be released before a
    // wrapped message can take several lines. QWIDGETSIZE_MAX is Qt's value for no upper limit.
    if (lost.isEmpty())
        banner->setFixedHeight(12);
    else
        banner->setMinimumHeight(0), banner->setMaximumHeight(QWIDGETSIZE_MAX);

    const int input = s.selectedInputIndex();
    // A negative selection means that no input is selected. It becomes 0 to allow the conversion,
    // as -1 would turn into a huge index; code below that reads an input's data therefore tests
    // "input >= 0" and not this value.
    const auto inputIndex = static_cast<std::size_t>(std::max(0, input));
    const std::vector<int> inputs = s.participatingInputs();
    // With two inputs a selected tab of 5 becomes 1. The empty list is handled apart because
    // std::clamp would get the limits 0 and -1, and its result is undefined when the upper limit
    // is below the lower.
    const int tab = inputs.empty() ? 0 : std::clamp(s.selectedTab, 0, static_cast<int>(inputs.size()) - 1);

    // Has no parent until it is put into the scroll area below. The widgets made for it are its
    // children and are deleted along with it.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const Sensor& sensor = *s.sensor();
    const std::string name = sensor.name.empty() ? defaultSensorName(sensor) : sensor.name;
    QPointer<CalibrationRunPage> self(this);
    selector_ = new InputSelector(l, toQString(name), tab, inputs,
                                  [self](int position) {
                                      if (self)
                                          self->state_->setSelectedTab(position);
                                  },
                                  content);
    column->addWidget(selector_);

    panel_ = new MeasurementPanel(services.scheduler, l, content);
    // Passes the addresses of the state's own values and chains, so the state must outlive the
    // panel. At most two values are asked for: five give 2, one gives 1.
    panel_->setContent(&s.values, &s.analysis().chains, input, input < 0,
                       std::min<int>(2, static_cast<int>(s.values.size())));
    column->addWidget(panel_);

    // Both are cleared first, as just one chart is made; the other pointer would otherwise still
    // lead to a chart of an earlier rebuild.
    timeChart_ = nullptr;
    spectrumChart_ = nullptr;
    QWidget* chart = nullptr;
    if (s.view == 1) {
        spectrumChart_ = new SpectrumChart(services.scheduler, l, content);
        spectrumChart_->setShowCursors(false);
        if (input >= 0)
            spectrumChart_->setAnalyzers(s.analysis().chains, {&s.analysis().calibrationChain(inputIndex).fft});
        chart = spectrumChart_;
    } else {
        timeChart_ = new TimeChart(services.scheduler, l, content);
        if (input >= 0)
            timeChart_->setAnalyzers(s.analysis().chains, {&s.analysis().calibrationChain(inputIndex).scope});
        chart = timeChart_;
    }
    chart->setObjectName(QStringLiteral("chart"));
    chart->setFixedHeight(200);
    column->addWidget(chart);

    auto* viewTabs = new QTabBar(content);
    viewTabs->setObjectName(QStringLiteral("viewTabs"));
    viewTabs->setExpanding(true);
    viewTabs->addTab(localizedText(l, "Time", "时域"));
    viewTabs->addTab(QStringLiteral("FFT"));
    viewTabs->setCurrentIndex(s.view);
    // tabBarClicked comes from the user's clicks alone, so the setCurrentIndex() above does not
    // call showView(). Qt sends -1 for a click beside the tabs, which is ignored.
    connect(viewTabs, &QTabBar::tabBarClicked, this, [this](int view) {
        if (view >= 0)
            showView(view);
    });
    column->addWidget(viewTabs);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(12, 4, 12, 4);
    inputLabel = new QLabel(localizedText(l, "Calibrating", "正在校准") + QStringLiteral(": ") +
                                toQString(input >= 0 ? s.runInputLabel(inputIndex) : std::string()),
                            content);
    sensitivityLabel = new QLabel(toQString(input >= 0 ? s.inputSensitivityText(inputIndex) : std::string()), content);
    line->addWidget(inputLabel);
    line->addStretch(1);
    line->addWidget(sensitivityLabel);
    column->addLayout(line);

    // The callback drops the input index it is given: resetPoint() asks the state for the selected
    // input itself.
    table_ = new CalibrationPointsTable(services.scheduler, l, s.analysis(), inputIndex, s.preferences,
                                        input >= 0 ? s.sensitivityUnitText(inputIndex) : std::string(),
                                        [self](std::size_t, std::size_t item) {
                                            if (self)
                                                self->resetPoint(item);
                                        },
                                        content);
    column->addWidget(table_);
    column->addStretch(1);
    replaceScrollContent(findChild<QScrollArea*>(QStringLiteral("calibrationScroll")), content);

    saveButton_ = nullptr;
    // Without a selected input, or with nothing to save for it, the pointer stays null and the
    // toggle is made without a save button.
    if (input >= 0 && s.canSave(inputIndex)) {
        saveButton_ = new QPushButton(localizedText(l, "Save", "保存"));
        saveButton_->setObjectName(QStringLiteral("saveButton"));
        saveButton_->setFlat(true);
        connect(saveButton_, &QPushButton::clicked, this, [this] { saveShownInput(); });
    }
    // Its parent is the page and not the contents, so it stays in place below the scroll area
    // while the contents scroll.
    toggle_ = new CalibrationToggle(services.scheduler, &context(), s.analysis(), inputIndex,
                                    localizedText(l, "Start/Stop calibration", "开始或停止校准"), saveButton_,
                                    [self] {
                                        if (self)
                                            self->rebuild();
                                    },
                                    [self] { return self ? self->state_->startRefusalText() : std::string(); }, this);
    // The first rebuild appends the toggle to the page's column; later ones put the new toggle in
    // place of the old. "foot" remembers it for the next rebuild and for the destructor.
    if (foot)
        replaceContent(foot, toggle_);
    else
        layout()->addWidget(toggle_);
    foot = toggle_;
}

// Reads the selection at the time of the click and does nothing when no input is selected.
void CalibrationRunPage::saveShownInput()
{
    const int input = state_->selectedInputIndex();
    if (input < 0)
        return;
    guard([&] { state_->saveResult(*questions, static_cast<std::size_t>(input)); });
}

void CalibrationRunPage::resetPoint(std::size_t itemIndex)
{
    const int input = state_->selectedInputIndex();
    if (input < 0)
        return;
    guard([&] { state_->resetItem(*questions, static_cast<std::size_t>(input), itemIndex); });
}

// Stops when the view is already shown, so a click on the current tab does not disturb the chart.
// The numbers are the tab positions: rebuild() makes the spectrum for 1 and the time chart
// otherwise.
void CalibrationRunPage::showView(int view)
{
    if (view == state_->view)
        return;
    state_->setView(view);
}

} // namespace sonvarex::ui

#include "moc_CalibrationRunPage.cpp"
