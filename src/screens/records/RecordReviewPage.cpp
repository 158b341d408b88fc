#include "screens/records/RecordReviewPage.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "charts/RecordWaveformChart.h"
#include "engine/record/RecordFiles.h"
#include "forms/ConfirmDialog.h"
#include "forms/FormDialog.h"
#include "forms/PageScroll.h"
#include "model/FailureCause.h"
#include "model/UiContext.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

// The sliders count in milliseconds.
constexpr int sliderSteps = 1000;

} // namespace

RecordReviewPage::RecordReviewPage(RecordStore& store, RecordInfoPtr record, RecordReviewLinks links, QWidget* parent)
    : Page(parent), state_(store, std::move(record)), links(std::move(links)),
      recordActions(*this, state_, this->links.services)
{}

QString RecordReviewPage::title() const
{
    return toQString(state_.record->name);
}

QList<QAction*> RecordReviewPage::titleActions()
{
    if (actions.isEmpty() && navigator()) {
        const AppLocalizations& l = localizations();
        auto add = [this](const QString& text, QStyle::StandardPixmap icon, void (RecordReviewPage::*run)()) {
            auto* action = new QAction(style()->standardIcon(icon), text, this);
            action->setToolTip(text);
            connect(action, &QAction::triggered, this, [this, run] { guard([&] { (this->*run)(); }); });
            actions.push_back(action);
        };
        add(localizedText(l, "Export", "导出"), QStyle::SP_DialogSaveButton, &RecordReviewPage::exportRecord);
        add(localizedText(l, "Rename", "重命名"), QStyle::SP_FileDialogDetailedView,
            &RecordReviewPage::renameReviewedRecord);
        add(localizedText(l, "Show detail", "详细信息"), QStyle::SP_MessageBoxInformation,
            &RecordReviewPage::showRecordDetails);
    }
    return actions;
}

void RecordReviewPage::started()
{
    const AppLocalizations& l = localizations();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* scrollHost = new QWidget;
    scroll->setWidget(scrollHost);
    outer->addWidget(scroll, 1);
    auto* bodyLayout = new QVBoxLayout(scrollHost);
    bodyLayout->setContentsMargins(16, 8, 16, 8);

    if (state_.record->chs >= 2) {
        tabs = new QTabBar(scrollHost);
        for (int i = 0; i < state_.record->chs; ++i)
            tabs->addTab(localizedText(l, "Input", "输入") + QStringLiteral(" %1").arg(i + 1));
        connect(tabs, &QTabBar::currentChanged, this, [this](int i) { guard([&] { selectChannel(i); }); });
        bodyLayout->addWidget(tabs);
    }
    caption = new QLabel(scrollHost);
    bodyLayout->addWidget(caption);
    if (links.services) {
        RecordWaveformSetup detailSetup;
        detailSetup.channel = state_.channel;
        detailSetup.reloadOnRange = true;
        detailSetup.viewStart = state_.position;
        detailSetup.viewEnd = state_.windowEnd;
        detailChart = new RecordWaveformChart(links.services->scheduler, l, state_.record, detailSetup, scrollHost);
        RecordWaveformSetup overviewSetup;
        overviewSetup.channel = state_.channel;
        overviewSetup.selectionStart = state_.markATime();
        overviewSetup.selectionEnd = state_.markBTime();
        overviewChart = new RecordWaveformChart(links.services->scheduler, l, state_.record, overviewSetup, scrollHost);
        for (RecordWaveformChart* chart : {detailChart, overviewChart})
            chart->setContext(&context());
        overviewChart->setWindow(state_.position, state_.windowEnd);
        state_.onWindowChanged = [this](double a, double b) {
            detailChart->setRange(a, b);
            overviewChart->setWindow(a, b);
        };
        state_.onSelectionChanged = [this](double a, double b) { overviewChart->setSelection(a, b); };
        state_.onChannelChanged = [this](int channel) {
            overviewChart->setChannel(channel);
            detailChart->setChannel(channel);
        };
        detail = detailChart;
        overview = overviewChart;
    } else {
        detail = new QFrame(scrollHost);
        overview = new QFrame(scrollHost);
    }
    detail->setObjectName(QStringLiteral("detailChart"));
    detail->setFixedHeight(200);
    bodyLayout->addWidget(detail);
    bodyLayout->addSpacing(6);
    overview->setObjectName(QStringLiteral("overviewChart"));
    overview->setFixedHeight(60);
    bodyLayout->addWidget(overview);
    bodyLayout->addSpacing(8);

    positionLabel = new QLabel(scrollHost);
    positionLabel->setAlignment(Qt::AlignHCenter);
    bodyLayout->addWidget(positionLabel);
    positionSlider = new QSlider(Qt::Horizontal, scrollHost);
    positionSlider->setObjectName(QStringLiteral("positionSlider"));
    positionSlider->setRange(0, state_.recordLengthSeconds() * sliderSteps);
    connect(positionSlider, &QSlider::valueChanged, this,
            [this](int v) { guard([&] { setPosition(v / double(sliderSteps)); }); });
    bodyLayout->addWidget(positionSlider);
    bodyLayout->addSpacing(8);
    pageSizeLabel = new QLabel(scrollHost);
    pageSizeLabel->setAlignment(Qt::AlignHCenter);
    bodyLayout->addWidget(pageSizeLabel);
    pageSizeSlider = new QSlider(Qt::Horizontal, scrollHost);
    pageSizeSlider->setObjectName(QStringLiteral("pageSizeSlider"));
    pageSizeSlider->setRange(1 * sliderSteps, 8 * sliderSteps);
    connect(pageSizeSlider, &QSlider::valueChanged, this,
            [this](int v) { guard([&] { setPageSize(v / double(sliderSteps)); }); });
    bodyLayout->addWidget(pageSizeSlider);
    bodyLayout->addSpacing(8);
    auto* addMarkButton = new QPushButton(localizedText(l, "Add Mark", "添加标记"), scrollHost);
    connect(addMarkButton, &QPushButton::clicked, this, [this] { guard([&] { addMark(); }); });
    bodyLayout->addWidget(addMarkButton);
    marks = new QWidget(scrollHost);
    bodyLayout->addWidget(marks);
    bodyLayout->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 8);
    auto addColumn = [&](const QString& text, const QString& tip, QStyle::StandardPixmap icon,
                         void (RecordReviewPage::*run)(), bool red) {
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(style()->standardIcon(icon));
        button->setText(text);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        if (red)
            button->setStyleSheet(QStringLiteral("color: #d32f2f;"));
        connect(button, &QToolButton::clicked, this, [this, run] { guard([&] { (this->*run)(); }); });
        bottom->addWidget(button, 1);
    };
    addColumn(localizedText(l, "Analysis", "分析"), localizedText(l, "Show analysis options", "选择分析功能"),
              QStyle::SP_MediaPlay, &RecordReviewPage::chooseAnalysisMode, false);
    addColumn(localizedText(l, "Extract", "提取"), localizedText(l, "Extract from A to B", "提取A到B之间的数据"),
              QStyle::SP_ArrowRight, &RecordReviewPage::extractRecordRange, false);
    addColumn(localizedText(l, "Share", "分享"), localizedText(l, "Share this record", "分享当前记录"),
              QStyle::SP_DirOpenIcon, &RecordReviewPage::shareRecord, false);
    addColumn(localizedText(l, "Delete", "删除"), localizedText(l, "Delete this record", "删除当前记录"),
              QStyle::SP_TrashIcon, &RecordReviewPage::deleteRecord, true);
    outer->addLayout(bottom);

    refresh();
    rebuildMarks();
}

void RecordReviewPage::refresh()
{
    if (!caption || !navigator())
        return;
    const AppLocalizations& l = localizations();
    caption->setText(toQString(state_.captionText(l)));
    positionLabel->setText(toQString(state_.positionText(l)));
    pageSizeLabel->setText(toQString(state_.pageSizeText(l)));
    const QSignalBlocker a(positionSlider);
    positionSlider->setValue(static_cast<int>(std::lround(state_.position * sliderSteps)));
    const QSignalBlocker b(pageSizeSlider);
    pageSizeSlider->setValue(static_cast<int>(std::lround(state_.pageSize * sliderSteps)));
    if (tabs) {
        const QSignalBlocker c(tabs);
        tabs->setCurrentIndex(state_.channel);
    }
}

void RecordReviewPage::scheduleMarksRebuild()
{
    // The rows' buttons and menus run the actions that change the marks: the rows go once those have returned,
    // never from a dialog's event loop inside one of them.
    marksRebuildPending = true;
    if (marksRebuildQueued || markActions > 0)
        return;
    marksRebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        marksRebuildQueued = false;
        if (markActions > 0 || !marksRebuildPending)
            return;
        marksRebuildPending = false;
        rebuildMarks();
    });
}

void RecordReviewPage::runMarkAction(const std::function<void()>& action)
{
    ++markActions;
    guard(action);
    --markActions;
    if (markActions == 0 && marksRebuildPending)
        scheduleMarksRebuild();
}

void RecordReviewPage::rebuildMarks()
{
    if (!marks)
        return;
    auto* fresh = new QWidget;
    auto* marksLayout = new QVBoxLayout(fresh);
    marksLayout->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& l = localizations();
    const auto& segments = state_.record->segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto* row = new QWidget(fresh);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString badge = state_.isMarkA(i)   ? QStringLiteral("A")
                              : state_.isMarkB(i) ? QStringLiteral("B")
                                                  : QString();
        auto* tile = new QPushButton(row);
        tile->setFlat(true);
        tile->setStyleSheet(QStringLiteral("text-align: left;"));
        const QString name = dialogName(this, segments[i].name);
        tile->setText(QStringLiteral("[%1]  %2").arg(badge.isEmpty() ? QStringLiteral(" ") : badge, name));
        if (name != toQString(segments[i].name))
            tile->setToolTip(toQString(segments[i].name));
        connect(tile, &QPushButton::clicked, this, [this, i] { runMarkAction([&] { tapMark(i); }); });
        layout->addWidget(tile, 1);
        auto* menuButton = new QToolButton(row);
        menuButton->setObjectName(QStringLiteral("markMenu"));
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        connect(menu->addAction(localizedText(l, "Rename", "重命名")), &QAction::triggered, this,
                [this, i] { runMarkAction([&] { onMarkMenuSelected(i, 1); }); });
        connect(menu->addAction(localizedText(l, "Delete", "删除")), &QAction::triggered, this,
                [this, i] { runMarkAction([&] { onMarkMenuSelected(i, 2); }); });
        menuButton->setMenu(menu);
        layout->addWidget(menuButton);
        marksLayout->addWidget(row);
    }
    marks = replaceContent(marks, fresh);
}

void RecordReviewPage::message(std::string_view text)
{
    if (navigator())
        showMessage(context(), text);
}

// --- view window, channel, marks -------------------------------------------------------------------------

void RecordReviewPage::selectChannel(int index)
{
    state_.selectReviewChannel(index);
    refresh();
}

void RecordReviewPage::setPosition(double seconds)
{
    state_.onPositionChanged(seconds);
    refresh();
}

void RecordReviewPage::setPageSize(double seconds)
{
    state_.onPageSizeChanged(seconds);
    refresh();
}

void RecordReviewPage::addMark(std::optional<std::size_t> segment)
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    const bool renaming = segment && *segment < state_.record->segments.size();
    const std::string proposed = renaming ? state_.record->segments[*segment].name : state_.defaultMarkName();
    QPointer<RecordReviewPage> self(this);
    const auto name = askText(
        this, l, renaming ? localizedText(l, "Rename Mark", "重命名") : localizedText(l, "Add Mark", "添加标记"),
        toQString(proposed));
    if (!self || !name || name->isEmpty())
        return;
    if (renaming) {
        state_.renameMark(*segment, toStdString(*name));
    } else if (state_.addMark(toStdString(*name)) == AddMarkOutcome::taken) {
        message(localized(l, "Position already exist in marks", "当前位置已经被设置为标记"));
        return;
    }
    scheduleMarksRebuild();
    if (overviewChart) // the new mark's line
        overviewChart->setSelection(state_.markATime(), state_.markBTime());
}

void RecordReviewPage::tapMark(std::size_t segment)
{
    state_.toggleMarkAB(segment);
    scheduleMarksRebuild();
}

void RecordReviewPage::onMarkMenuSelected(std::size_t segment, int value)
{
    if (!navigator() || segment >= state_.record->segments.size())
        return;
    const AppLocalizations& l = localizations();
    if (value == 1) {
        addMark(segment);
    } else if (value == 2) {
        QPointer<RecordReviewPage> self(this);
        const auto answer = showConfirmDialog(this, localizedText(l, "Delete Mark", "删除标记"),
                                              quotedQuestion(this, l, state_.record->segments[segment].name),
                                              localizedText(l, "Cancel", "取消"), okText(l));
        if (!self || answer != true)
            return;
        state_.deleteMark(segment);
        scheduleMarksRebuild();
    }
}

void RecordReviewPage::chooseAnalysisMode()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    // A record whose file is gone, or whose rate or channels the analysis cannot hold, is told, not replayed.
    if (const auto refusal = recordFileRefusal(*state_.record)) {
        message(
            failureText(l, localized(l, "Cannot analyse this record", "无法分析该记录"), wavRefusalText(l, *refusal)));
        return;
    }
    int chosen = 0;
    {
        FormDialog dialog(this, localizedText(l, "Select Analysis Mode", "选择分析模式"));
        for (int mode : {1, 2}) {
            auto* row = new QPushButton(mode == 1 ? localizedText(l, "Vibration", "振动分析")
                                                  : localizedText(l, "Acoustic", "声学分析"),
                                        dialog.widget());
            row->setFlat(true);
            connect(row, &QPushButton::clicked, dialog.widget(), [&chosen, mode, &dialog] {
                chosen = mode;
                dialog.accept();
            });
            dialog.body()->addWidget(row);
        }
        dialog.addButton(localizedText(l, "Cancel", "取消"), [&] { dialog.widget()->reject(); });
        QPointer<RecordReviewPage> self(this);
        if (!dialog.exec() || !self)
            return;
    }
    const auto [start, end] = state_.replayRange();
    const auto& open = chosen == 1 ? links.vibrationPlaybackPage : links.acousticPlaybackPage;
    if (open && chosen != 0)
        if (Page* page = open(state_.record, start, end))
            navigator()->push(page);
}

// --- what the page shows ----------------------------------------------------------------------------------

QString RecordReviewPage::captionText() const
{
    return caption ? caption->text() : QString();
}

QString RecordReviewPage::positionText() const
{
    return positionLabel ? positionLabel->text() : QString();
}

QString RecordReviewPage::pageSizeText() const
{
    return pageSizeLabel ? pageSizeLabel->text() : QString();
}

QStringList RecordReviewPage::channelTabTexts() const
{
    QStringList texts;
    if (tabs)
        for (int i = 0; i < tabs->count(); ++i)
            texts.push_back(tabs->tabText(i));
    return texts;
}

QStringList RecordReviewPage::markTexts() const
{
    QStringList texts;
    const auto& segments = state_.record->segments;
    for (std::size_t i = 0; i < segments.size(); ++i)
        texts.push_back((state_.isMarkA(i)   ? QStringLiteral("A")
                         : state_.isMarkB(i) ? QStringLiteral("B")
                                             : QStringLiteral(" ")) +
                        QStringLiteral(" ") + toQString(segments[i].name));
    return texts;
}

} // namespace sonvarex::ui

#include "moc_RecordReviewPage.cpp"
