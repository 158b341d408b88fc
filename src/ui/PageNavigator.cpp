/*
 * Keeps the open pages as a stack whose last entry is the visible one, shown through a
 * QStackedWidget under one shared title bar. push and close change the stack and then call
 * showTop, which switches the widget, fills the bar from the page and queues its started() the
 * first time. The back control, Escape and a page's finish end in close, which takes pages off
 * from the top down and hands the result to the opener's handler. The snack bar lies outside the
 * layout, so it is placed by hand when shown and on resize.
 */
#include "ui/PageNavigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

PageNavigator::PageNavigator(const AppLocalizations& localizations, QWidget* parent)
    : QWidget(parent), localizations_(localizations)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setAutoFillBackground(true);
    QPalette barPalette = titleBar->palette();
    barPalette.setColor(QPalette::Window, primaryColor);
    barPalette.setColor(QPalette::WindowText, Qt::white);
    barPalette.setColor(QPalette::ButtonText, Qt::white);
    titleBar->setPalette(barPalette);
    titleBar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(titleBar);
    barLayout->setContentsMargins(4, 0, 4, 0);
    barLayout->setSpacing(8);
    leadingButton = new QToolButton(titleBar);
    leadingButton->setAutoRaise(true);
    leadingButton->setIconSize(QSize(24, 24));
    leadingButton->setFixedSize(48, 48);
    leadingButton->setObjectName(QStringLiteral("leadingButton"));
    leadingButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                                "QToolButton:hover { background: rgba(255, 255, 255, 40); "
                                                "border-radius: 24px; }"));
    barLayout->addWidget(leadingButton);
    titleLabel = new ElidedLabel(QString(), titleBar);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::Medium);
    titleLabel->setFont(titleFont);
    barLayout->addWidget(titleLabel, 1);
    actionsBar = new QToolBar(titleBar);
    actionsBar->setIconSize(QSize(24, 24));
    // The hover shade of the leading button: the style's own light panel would hide a white icon.
    actionsBar->setStyleSheet(QStringLiteral("QToolBar { border: none; background: transparent; } "
                                             "QToolButton { color: white; border: none; background: transparent; "
                                             "padding: 6px; } "
                                             "QToolButton:hover { background: rgba(255, 255, 255, 40); "
                                             "border-radius: 18px; }"));
    barLayout->addWidget(actionsBar);
    layout->addWidget(titleBar);

    pages = new QStackedWidget(this);
    layout->addWidget(pages, 1);

    snackBar = new QLabel(this);
    snackBar->setObjectName(QStringLiteral("snackBar"));
    snackBar->setWordWrap(true);
    snackBar->setMargin(14);
    snackBar->setAutoFillBackground(true);
    QPalette snackPalette = snackBar->palette();
    snackPalette.setColor(QPalette::Window, snackBarColor);
    snackPalette.setColor(QPalette::WindowText, Qt::white);
    snackBar->setPalette(snackPalette);
    snackBar->hide();
    snackTimer = new QTimer(this);
    snackTimer->setSingleShot(true);
    connect(snackTimer, &QTimer::timeout, snackBar, &QWidget::hide);

    // The leading action is looked up at each click, because it belongs to whichever page is on
    // top by then.
    connect(leadingButton, &QToolButton::clicked, this, [this] {
        Page* page = top();
        if (page && page->leadingAction())
            page->leadingAction()->trigger();
        else
            back();
    });
}

// This body runs before QWidget deletes the children, so the pages still exist when closing() is
// called, the top one first. Result handlers are not called here.
PageNavigator::~PageNavigator()
{
    // Pages still open are discarded with the window; their clean-up runs all the same.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->page && !it->page->closed_) {
            it->page->closed_ = true;
            it->page->closing();
        }
    }
}

void PageNavigator::setRoot(Page* page)
{
    if (!stack.empty() || !page)
        return;
    push(page);
}

void PageNavigator::push(Page* page, ResultHandler onClosed)
{
    if (!page)
        return;
    page->navigator_ = this;
    // The stacked widget becomes the page's parent and thereby its owner.
    pages->addWidget(page);
    stack.push_back({page, std::move(onClosed)});
    // A covered page may change its title too; the bar is left alone then, since showTop reads the
    // title afresh when that page is on top again.
    connect(page, &Page::titleChanged, this, [this, page] {
        if (page == top())
            refreshTitleBar();
    });
    showTop();
}

// With pages A, B, C and D open, close(B) discards D, then C, each handler getting an empty
// result, then discards B, shows A and passes B's result on.
void PageNavigator::close(Page* page, std::any result)
{
    if (!page || stack.size() < 2 || stack.front().page == page)
        return;
    auto found = std::find_if(stack.begin() + 1, stack.end(), [page](const Entry& entry) { return entry.page == page; });
    if (found == stack.end())
        return;
    // Pages above it go first, without a result.
    while (stack.back().page != page) {
        // The entry leaves the stack before its handler runs, so a handler that calls back into
        // the navigator no longer finds this page there.
        Entry above = std::move(stack.back());
        stack.pop_back();
        discard(above);
        if (above.onClosed)
            above.onClosed({});
    }
    Entry entry = std::move(stack.back());
    stack.pop_back();
    discard(entry);
    // Comes before the handler, so that a message or a page the opener shows in response appears
    // over the opener's page and not over the closed one.
    showTop();
    if (entry.onClosed)
        entry.onClosed(std::move(result));
}

void PageNavigator::discard(Entry& entry)
{
    if (!entry.page)
        return;
    // Set before closing(), so that a started() still queued by showTop is skipped.
    entry.page->closed_ = true;
    entry.page->closing();
    pages->removeWidget(entry.page);
    entry.page->hide();
    // Deletion waits for the event loop, because close may have been reached through finish() from
    // the page's own code, which still has to return.
    entry.page->deleteLater();
}

bool PageNavigator::back()
{
    Page* page = top();
    if (!page || stack.size() < 2)
        return false;
    if (!page->mayLeave())
        return false;
    // The guard may have asked the user while the page closed itself.
    if (top() != page)
        return false;
    close(page, {});
    return true;
}

Page* PageNavigator::top() const
{
    return stack.empty() ? nullptr : stack.back().page.data();
}

int PageNavigator::depth() const
{
    return static_cast<int>(stack.size());
}

void PageNavigator::showSnackBar(std::string_view text, std::chrono::milliseconds duration)
{
    snackBar->setText(toQString(text));
    placeSnackBar();
    snackBar->show();
    snackBar->raise();
    // Starting a running timer restarts it, so a newer message gets its full duration.
    snackTimer->start(static_cast<int>(duration.count()));
}

QString PageNavigator::snackBarText() const
{
    // isVisibleTo ignores whether the window itself is shown, so the text is also found while the
    // navigator is hidden.
    return snackBar->isVisibleTo(this) ? snackBar->text() : QString();
}

void PageNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSnackBar();
}

void PageNavigator::keyPressEvent(QKeyEvent* event)
{
    // The key is consumed even when back() closes nothing, so it does not travel on to the parent
    // widget.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PageNavigator::showTop()
{
    Page* page = top();
    if (!page)
        return;
    pages->setCurrentWidget(page);
    refreshTitleBar();
    // A page uncovered by a close comes through here again; started_ keeps it from being started
    // twice.
    if (!page->started_) {
        page->started_ = true;
        // After the push returns, so the opener's code runs before the page's first activity.
        QTimer::singleShot(0, page, [page] {
            // The timer's context drops the call when the page is deleted first; closed_ covers a
            // page that is closed but still awaits its deletion.
            if (!page->closed_)
                page->started();
        });
    }
}

void PageNavigator::refreshTitleBar()
{
    Page* page = top();
    if (!page)
        return;
    titleLabel->setFullText(page->title());
    // The page's own action comes first, then the back arrow from the second page on; a root
    // without an action shows no button.
    if (QAction* leading = page->leadingAction()) {
        leadingButton->setIcon(leading->icon());
        leadingButton->setToolTip(leading->text());
        leadingButton->show();
    } else if (stack.size() > 1) {
        leadingButton->setIcon(tintedIcon(icons::back, Qt::white));
        leadingButton->setToolTip(localizedText(localizations_, "Back", "返回"));
        leadingButton->show();
    } else {
        leadingButton->hide();
    }
    // Only takes the actions off the bar. They belong to their page, which supplies them again at
    // the next refresh.
    actionsBar->clear();
    for (QAction* action : page->titleActions())
        actionsBar->addAction(action);
    emit topChanged();
}

void PageNavigator::placeSnackBar()
{
    const int margin = 12;
    // A navigator 400 wide gives min(376, 640) = 376; one 1000 wide gives 640, centred at x = 180.
    // The lower bound of 100 applies below a width of 124.
    const int width = std::min(this->width() - 2 * margin, 640);
    snackBar->setFixedWidth(std::max(width, 100));
    // The width is fixed first, so that this finds the height of the wrapped text at that width,
    // which the move below needs.
    snackBar->adjustSize();
    snackBar->move((this->width() - snackBar->width()) / 2, height() - snackBar->height() - margin);
}

} // namespace sonvarex::ui

#include "moc_PageNavigator.cpp"
