// The transfer page in an impact test on the simulated hammer and structure: the excitation's choice and the
// hits' settings in the side column, and the newest hit's panel with its signals, checks and decision.
#include <qcustomplot.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

#include "charts/ImpactHitChart.h"
#include "forms/ChoiceRow.h"
#include "forms/FormRows.h"
#include "screens/transfer/TransferPageFixture.h"
#include "storage/FileIo.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {
namespace {

using namespace std::chrono_literals;
using sonvarex::testing::clickButton;
using sonvarex::testing::onNextModal;
using sonvarex::testing::processEventsFor;

// Drives a real TransferPage through its widgets while the fixture's scheduler feeds it the
// simulated hammer's signal. The helpers find a settings row by its label, tap it and answer the
// dialog it opens; the tests then compare the page's texts, its state, the drawn chart and
// analysis.json. A test opens the page, chooses the impact excitation, without which there is no
// hit chart, and then lets signal time pass with run(). A changed setting may lay the body out
// anew, so rows, switch and scroll bar are looked up again rather than kept.
class ImpactPanelTest : public ImpactPageTest {
protected:
    // The root page goes in first, so the transfer page lands at depth 2 and the loops that close
    // pages while the depth is above 1 take it down. The size is set and the navigator shown
    // before the push, and the 10 ms of events let the layout settle before a test asks for
    // visible rows.
    TransferPage* openPage(PageNavigator& shownIn, QSize size = {1366, 768})
    {
        shownIn.setRoot(new testing::TitledPage(QStringLiteral("root")));
        shownIn.resize(size);
        shownIn.show();
        auto* page = new TransferPage(fakes.services, session.deviceMonitor, sensor);
        shownIn.push(page);
        processEventsFor(10);
        return page;
    }
    // Taps the settings row with that label, answers its dialog with the action, and lets the page lay itself out.
    template <class Row>
    void tapRow(TransferPage* page, const QString& label, std::function<void(QWidget*)> answer)
    {
        Row* found = nullptr;
        for (Row* row : page->findChildren<Row*>()) {
            // The cast makes the call independent of the template parameter; on a Row* it would
            // need the template keyword to parse. The first label found is taken as the row's
            // caption.
            const QList<QLabel*> labels = static_cast<QWidget*>(row)->findChildren<QLabel*>();
            // The rows of a body laid out anew are hidden until they go.
            if (row->isVisible() && !labels.isEmpty() && labels.front()->text() == label)
                found = row;
        }
        // ASSERT_NE leaves only this helper, so the calling test runs on after a missing row.
        ASSERT_NE(found, nullptr) << label.toStdString();
        // Set before the click: a modal dialog runs its own event loop inside mouseClick, so an
        // answer registered afterwards would come too late to close it.
        onNextModal(std::move(answer));
        QTest::mouseClick(found, Qt::LeftButton);
        processEventsFor(10);
    }
    void chooseExcitation(TransferPage* page, const QString& label, const QString& choice)
    {
        tapRow<ChoiceRow>(page, label, [choice](QWidget* dialog) { clickButton(dialog, choice); });
    }
    void type(TransferPage* page, const QString& label, const QString& text)
    {
        // The button is found by its text, so the text has to follow the page's language.
        const QString ok = localizedText(page->localizations(), "OK", "确定");
        tapRow<TextValueRow>(page, label, [text, ok](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>();
            // Cleared first, as keyClicks adds to what the field holds. With an empty text the
            // field stays empty, which is how the threshold is put back to Auto.
            field->clear();
            QTest::keyClicks(field, text);
            EXPECT_TRUE(clickButton(dialog, ok));
        });
    }
    // The switch of the body shown: a body laid out anew leaves the old one hidden until it goes.
    static SwitchRow* acceptAllSwitch(TransferPage* page)
    {
        for (SwitchRow* row : page->findChildren<SwitchRow*>(QStringLiteral("impactAcceptAll")))
            if (row->isVisible())
                return row;
        return nullptr;
    }
    static bool hasRow(const QStringList& settings, const QString& label)
    {
        // The colon and space end the label, so one that merely begins another is not matched:
        // "Force window" does not find "Force window (ms): 5".
        return std::any_of(settings.begin(), settings.end(),
                           [&](const QString& text) { return text.startsWith(label + QStringLiteral(": ")); });
    }
};

TEST_F(ImpactPanelTest, ImpactShowsTheHitsSettingsInPlaceOfTheRandomOnesAndARefusedValueKeepsTheStoredOne)
{
    TransferPage* page = openPage(navigator);
    const QStringList randomOnly = {QStringLiteral("Window"), QStringLiteral("Overlap"), QStringLiteral("Averaging"),
                                    QStringLiteral("Averages")};
    for (const QString& label : randomOnly)
        EXPECT_TRUE(hasRow(page->settingTexts(), label)) << label.toStdString();
    EXPECT_EQ(page->hitChart(), nullptr);

    chooseExcitation(page, QStringLiteral("Excitation"), QStringLiteral("Impact"));
    ASSERT_TRUE(page->state().isImpact());
    QStringList settings = page->settingTexts();
    for (const QString& label : randomOnly)
        EXPECT_FALSE(hasRow(settings, label)) << label.toStdString();
    // Input 0 is the hammer, so its unit is the force's. The threshold's label carries that unit,
    // and the row is later looked up by the whole label.
    const std::string forceUnit = page->state().analyzer().inputUnits().at(0);
    const QString threshold = QStringLiteral("Hit threshold (%1)").arg(toQString(forceUnit));
    for (const QString& shown : {QStringLiteral("Excitation: Impact"), QStringLiteral("FFT lines: 32768"),
                                 threshold + QStringLiteral(": Auto"), QStringLiteral("Pre-trigger (ms): -10"),
                                 QStringLiteral("Force window (ms): 5"), QStringLiteral("Force window taper: 0"),
                                 QStringLiteral("Exponential end value: 0.01"), QStringLiteral("Hits: 5"),
                                 QStringLiteral("Double-hit share: 0.1")})
        EXPECT_TRUE(settings.contains(shown)) << shown.toStdString() << " in " << settings.join('|').toStdString();
    SwitchRow* acceptAll = acceptAllSwitch(page);
    ASSERT_NE(acceptAll, nullptr);
    EXPECT_FALSE(acceptAll->checkBox()->isChecked());
    ASSERT_NE(page->hitChart(), nullptr);
    EXPECT_TRUE(page->hitChart()->isVisible());

    // Refused: told as the state tells it, the row back at the stored value, nothing written.
    const std::string stored = folder.read("analysis.json");
    type(page, QStringLiteral("Hits"), QStringLiteral("0"));
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("The hits must be from 1 to 1000"));
    EXPECT_TRUE(page->settingTexts().contains(QStringLiteral("Hits: 5")));
    type(page, QStringLiteral("Pre-trigger (ms)"), QStringLiteral("5"));
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("The pre-trigger must be from -1000 to 0 ms"));
    EXPECT_TRUE(page->settingTexts().contains(QStringLiteral("Pre-trigger (ms): -10")));
    // Text after a number makes the whole entry invalid. Both rows already hold 5, so a reading
    // that stopped at the leading 5 would leave them looking the same; the message tells the two
    // apart.
    for (const QString& row : {QStringLiteral("Force window (ms)"), QStringLiteral("Hits")}) {
        type(page, row, QStringLiteral("5 ms"));
        EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Not a number: 5 ms")) << row.toStdString();
    }
    EXPECT_TRUE(page->settingTexts().contains(QStringLiteral("Force window (ms): 5")));
    EXPECT_EQ(folder.read("analysis.json"), stored);
    // The page laid out anew keeps the side column where the user had scrolled it.
    const auto sideBar = [page] {
        // Searched on each call, since a body laid out anew brings its own scroll area while the
        // old one stays hidden for a while; a bar kept from before would report the old column's
        // position.
        for (auto* side : page->findChildren<QScrollArea*>(QStringLiteral("transferSide")))
            if (side->isVisible())
                return side->verticalScrollBar();
        return static_cast<QScrollBar*>(nullptr);
    };
    ASSERT_NE(sideBar(), nullptr);
    // With nothing to scroll, the position would be 0 before and after, and the comparison below
    // would pass whatever the page did.
    ASSERT_GT(sideBar()->maximum(), 0) << "the column is longer than the page";
    // Halfway: a new hit may change the value rows and so the column's length a little.
    sideBar()->setValue(sideBar()->maximum() / 2);
    const int scrolled = sideBar()->value();
    type(page, QStringLiteral("Hits"), QStringLiteral("0"));
    ASSERT_NE(sideBar(), nullptr);
    EXPECT_EQ(sideBar()->value(), scrolled);

    // Taken: the threshold typed in the force's unit, then emptied back to the automatic one.
    type(page, threshold, QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(page->state().analyzer().hitThreshold(), 0.25);
    EXPECT_TRUE(page->settingTexts().contains(threshold + QStringLiteral(": 0.25")));
    type(page, threshold, QString());
    // The threshold is an optional value: an empty entry clears it, whereas a 0 would be refused.
    EXPECT_FALSE(page->state().impactSettings().threshold);
    EXPECT_TRUE(page->settingTexts().contains(threshold + QStringLiteral(": Auto")));
    type(page, QStringLiteral("Exponential end value"), QStringLiteral("0.05"));
    EXPECT_EQ(decodeJson(folder.read("analysis.json")).at("tfExpEnd"), Json(0.05));
    ASSERT_NE(acceptAllSwitch(page), nullptr);
    QTest::mouseClick(acceptAllSwitch(page)->checkBox(), Qt::LeftButton);
    processEventsFor(10);
    EXPECT_TRUE(page->state().settings().acceptAll);
    ASSERT_NE(acceptAllSwitch(page), nullptr);
    EXPECT_TRUE(acceptAllSwitch(page)->checkBox()->isChecked());

    chooseExcitation(page, QStringLiteral("Excitation"), QStringLiteral("Random"));
    settings = page->settingTexts();
    for (const QString& label : randomOnly)
        EXPECT_TRUE(hasRow(settings, label)) << label.toStdString();
    EXPECT_FALSE(hasRow(settings, QStringLiteral("Hits")));
    EXPECT_EQ(page->hitChart(), nullptr) << "no hit panel in a random test";
    // Nine characters are "Averages" and its colon; the count after them is left out, as it
    // depends on how much signal has run.
    EXPECT_EQ(page->valueTexts().front().left(9), QStringLiteral("Averages:"));
}

// The force's curve over the plot's time axis: where it peaks, and the highest value of the window drawn over it.
struct DrawnSignal {
    // In milliseconds, like the plot's time axis. Of equal peaks the first one counts, since a
    // later point must be strictly higher to replace it.
    double peakTime = 0.0;
    // Largest distance from zero, so a swing below zero counts as well; stays 0 when the graph is
    // empty.
    double peak = 0.0;
    double windowTop = 0.0;
};

DrawnSignal drawnSignal(const ImpactHitChart& chart, ImpactHitChart::PlotIndex plot)
{
    DrawnSignal drawn;
    for (const QCPGraphData& point : *chart.signalGraph(plot)->data())
        if (std::abs(point.value) > drawn.peak) {
            drawn.peak = std::abs(point.value);
            drawn.peakTime = point.key;
        }
    for (const QCPGraphData& point : *chart.windowGraph(plot)->data())
        drawn.windowTop = std::max(drawn.windowTop, point.value);
    return drawn;
}

TEST_F(ImpactPanelTest, TheNewestHitIsDrawnWithItsWindowsAndAcceptOrRejectDecidesIt)
{
    TransferPage* page = openPage(navigator);
    chooseExcitation(page, QStringLiteral("Excitation"), QStringLiteral("Impact"));
    ImpactHitChart* chart = page->hitChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(page->hitCounterText(), QStringLiteral("Hits 0 / 5"));
    EXPECT_FALSE(page->acceptButton()->isEnabled()) << "nothing to decide before the first hit";
    EXPECT_FALSE(page->rejectButton()->isEnabled());
    // The chart is there as soon as the excitation is chosen, so its graphs can be asked before a
    // hit and are empty.
    EXPECT_EQ(chart->signalGraph(ImpactHitChart::forcePlot)->dataCount(), 0);

    // The first strike comes at 0.5 s. Its frame starts 10 ms earlier and lasts 32768 / 48000 =
    // 0.683 s, so it ends near 1.17 s; 1.5 s covers it and stops short of the second strike at 2.5
    // s.
    run(1500ms);
    ASSERT_TRUE(page->state().hitWaiting());
    const ImpactHitPtr first = page->state().lastHit();
    EXPECT_EQ(chart->drawnHit(), first);
    // The default pre-trigger of -10 ms puts the hit 10 ms into its frame; its 0.5 ms pulse peaks just after.
    const double frameMs = static_cast<double>(first->force.size()) * 1000.0 / first->rate;
    for (const auto plot : {ImpactHitChart::forcePlot, ImpactHitChart::responsePlot}) {
        SCOPED_TRACE(plot);
        // The line may be off by one sample period, 1000 / 48000 = 0.021 ms.
        EXPECT_NEAR(chart->triggerLineTime(plot), 10.0, 1000.0 / first->rate);
        EXPECT_DOUBLE_EQ(chart->plotRect(plot)->axis(QCPAxis::atBottom)->range().upper, frameMs);
        EXPECT_GT(chart->windowGraph(plot)->dataCount(), 0);
    }
    const DrawnSignal force = drawnSignal(*chart, ImpactHitChart::forcePlot);
    // The pulse lasts 0.5 ms from 10 ms on, so its middle is at 10.25 ms; the 0.3 ms leaves room
    // for the sample grid and for where on the rising flank the trigger fell.
    EXPECT_NEAR(force.peakTime, 10.25, 0.3);
    EXPECT_NEAR(force.windowTop, force.peak, 1e-9 * force.peak) << "the window drawn to the signal's height";
    const DrawnSignal response = drawnSignal(*chart, ImpactHitChart::responsePlot);
    EXPECT_NEAR(response.windowTop, response.peak, 1e-9 * response.peak);
    EXPECT_GE(response.peakTime, 10.0) << "the structure answers from the hit on";
    // Magnitude and coherence are drawn while the hit still waits, before it counts towards the
    // five.
    EXPECT_GT(chart->signalGraph(ImpactHitChart::magnitudePlot)->dataCount(), 0);
    EXPECT_GT(chart->signalGraph(ImpactHitChart::coherencePlot)->dataCount(), 0);

    EXPECT_EQ(page->hitStatusText(), QStringLiteral("Accept or reject the hit"));
    // The automatic threshold is about 0.1, so a peak under 0.2 would be too weak; the hammer's
    // lowest is 0.4 less 15 %, or 0.34, and no problem is listed.
    EXPECT_EQ(page->hitProblemsText(), QString());
    EXPECT_TRUE(page->acceptButton()->isEnabled());
    EXPECT_TRUE(page->rejectButton()->isEnabled());
    QTest::mouseClick(page->rejectButton(), Qt::LeftButton);
    EXPECT_EQ(page->hitCounterText(), QStringLiteral("Hits 0 / 5")) << "a rejected hit is not counted";
    EXPECT_FALSE(page->acceptButton()->isEnabled());
    EXPECT_EQ(page->hitStatusText(), QStringLiteral("Waiting for the next hit"));

    // Signal time goes on from 1.5 s to 3.5 s: the strike at 2.5 s has its frame complete near
    // 3.17 s and the next comes at 4.5 s, so one new hit is waiting.
    run(2000ms);
    ASSERT_TRUE(page->state().hitWaiting());
    EXPECT_NE(chart->drawnHit(), first) << "the next hit replaces the drawn one";
    EXPECT_GT(chart->drawnHit()->start, first->start);
    QTest::mouseClick(page->acceptButton(), Qt::LeftButton);
    EXPECT_EQ(page->hitCounterText(), QStringLiteral("Hits 1 / 5"));
    EXPECT_EQ(page->valueTexts().front(), QStringLiteral("Hits: 1 / 5"));
    EXPECT_FALSE(page->acceptButton()->isEnabled());
    EXPECT_FALSE(page->rejectButton()->isEnabled());
}

TEST_F(ImpactPanelTest, AHitsProblemsShowInRedAboveItsDecisionInBothLanguages)
{
    // A navigator of its own, because the fixture's is English; it is opened taller than wide for
    // the portrait layout.
    PageNavigator chinese{AppLocalizations::chinese()};
    TransferPage* page = openPage(chinese, {768, 1366});
    EXPECT_FALSE(page->landscape());
    chooseExcitation(page, QStringLiteral("激励方式"), QStringLiteral("锤击"));
    ASSERT_TRUE(page->state().isImpact());
    const QStringList settings = page->settingTexts();
    for (const QString& shown : {QStringLiteral("激励方式: 锤击"), QStringLiteral("预触发 (ms): -10"),
                                 QStringLiteral("锤击次数: 5"), QStringLiteral("连击比例: 0.1")})
        EXPECT_TRUE(settings.contains(shown)) << shown.toStdString() << " in " << settings.join('|').toStdString();
    EXPECT_FALSE(hasRow(settings, QStringLiteral("窗函数")));
    // The hammer's hits peak at 0.4 +- 15 % in the force's unit: above this threshold, under twice it.
    const QString threshold =
        QStringLiteral("触发阈值 (%1)").arg(toQString(page->state().analyzer().inputUnits().at(0)));
    // The peaks run from 0.34 to 0.46. Over 0.25 they trigger, and under 2 * 0.25 = 0.5 they count
    // as too weak, so the problem appears whichever strength the simulated hit has.
    type(page, threshold, QStringLiteral("0.25"));
    ASSERT_EQ(page->state().impactSettings().threshold, 0.25);

    run(1500ms);
    ASSERT_TRUE(page->state().hitWaiting());
    EXPECT_EQ(page->hitProblemsText(), QStringLiteral("力度太弱：力的峰值低于触发阈值的两倍"));
    auto* problems = page->findChild<QLabel*>(QStringLiteral("impactHitProblems"));
    ASSERT_NE(problems, nullptr);
    EXPECT_TRUE(problems->isVisible());
    EXPECT_EQ(problems->palette().color(QPalette::WindowText), redColor);
    EXPECT_EQ(page->hitStatusText(), QStringLiteral("请接受或拒绝这次锤击"));
    EXPECT_EQ(page->hitCounterText(), QStringLiteral("锤击次数 0 / 5"));
    EXPECT_EQ(page->acceptButton()->text(), QStringLiteral("接受"));
    EXPECT_EQ(page->rejectButton()->text(), QStringLiteral("拒绝"));
    EXPECT_TRUE(page->acceptButton()->isEnabled()) << "a hit with problems may still be taken by hand";
    EXPECT_EQ(page->hitChart()->titleText(), QStringLiteral("最新锤击"));
    chinese.hide();
    // The fixture's destructor closes the pages of its own navigator only, so this one is unwound
    // here, while the session and the services the page was given are still alive.
    while (chinese.depth() > 1)
        chinese.close(chinese.top());
    processEventsFor(5);
}

} // namespace
} // namespace sonvarex::ui
