/*
 * Shows the guide's Markdown pages in a text browser and turns clicks into moves of a GuideState.
 * Buttons and guide links change the state first and then call render, which reads the current
 * page and refreshes captions, enabled buttons and text together. Links with a scheme go to the
 * URL launcher and leave the history alone. Texts are English until the page has a navigator,
 * whose language is then used.
 */
#include "screens/help/GuidePage.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "model/Console.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

// The state starts in English because there is no navigator yet. A host that onlineManualUrl turns
// down gives an empty address, which keeps the manual's link off the contents page.
GuidePage::GuidePage(const AppServices& services, QWidget* parent)
    : Page(parent), services(services), state_(AppLocalizations::english(), onlineManualUrl(services.maker.webHost))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 0);
    layout->setSpacing(4);
    auto* bar = new QHBoxLayout;
    // Makes one flat button and adds it to the bar, so the order of the calls is the order on
    // screen. Captions are left to render, as they change with the language.
    const auto button = [this, bar](const char* name, void (GuidePage::*action)()) {
        auto* made = new QPushButton(this);
        made->setObjectName(QString::fromUtf8(name));
        made->setFlat(true);
        made->setCursor(Qt::PointingHandCursor);
        connect(made, &QPushButton::clicked, this, action);
        bar->addWidget(made);
        return made;
    };
    backButton = button("guideBack", &GuidePage::goBack);
    forwardButton = button("guideForward", &GuidePage::goForward);
    homeButton = button("guideHome", &GuidePage::goHome);
    bar->addStretch(1);
    layout->addLayout(bar);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("guideText"));
    browser_->setFrameShape(QFrame::NoFrame);
    // Every link comes to the page: pages of the guide through its history, the online manual to the opener.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { followLink(url.toString()); });
    layout->addWidget(browser_, 1);
    // Comes last because render uses the three buttons and the browser.
    render();
}

const AppLocalizations& GuidePage::texts() const
{
    return navigator() ? localizations() : AppLocalizations::english();
}

QString GuidePage::title() const
{
    return localizedText(texts(), "Help", "帮助");
}

void GuidePage::started()
{
    render();
}

// Compares the addresses of the localizations, not their contents. render passes the new one to
// the state, so showing the page again in the same language draws nothing anew.
void GuidePage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // The language is known once the page is on a navigator.
    if (&state_.localizations() != &texts())
        render();
}

void GuidePage::followLink(const QString& href)
{
    const std::string link = toStdString(href);
    // Tested before the path is taken: the path of a web address would otherwise be opened as a
    // page of the guide.
    if (GuideState::isExternalLink(link)) {
        guard([&] {
            if (!services.urlLauncher.openUrl(link) && navigator())
                showMessage(context(), localized(localizations(),
                                                 "The online manual could not be opened: no program on this "
                                                 "computer opens web links.",
                                                 "无法打开在线手册：此计算机上没有可打开网页链接的程序。"));
        });
        return;
    }
    // A page's own anchors are not used; the part before one names the page.
    const QString page = QUrl(href).path();
    // A link such as "#top" has no path and stays on the page shown.
    if (page.isEmpty())
        return;
    state_.open(toStdString(page));
    render();
}

void GuidePage::goBack()
{
    state_.back();
    render();
}

void GuidePage::goForward()
{
    state_.forward();
    render();
}

void GuidePage::goHome()
{
    state_.home();
    render();
}

void GuidePage::render()
{
    const AppLocalizations& l = texts();
    // Set first, since the folder and the added manual text below follow the state's language.
    state_.setLanguage(l);
    backButton->setText(localizedText(l, "‹ Back", "‹ 后退"));
    forwardButton->setText(localizedText(l, "Forward ›", "前进 ›"));
    homeButton->setText(localizedText(l, "Contents", "目录"));
    backButton->setEnabled(state_.canGoBack());
    forwardButton->setEnabled(state_.canGoForward());
    homeButton->setEnabled(state_.current() != GuideState::homePage);

    const QString path = toQString(state_.currentPath());
    QFile file(path);
    // A missing page shows a notice in place of the former text, and its path is still recorded as
    // the one shown.
    if (!file.open(QIODevice::ReadOnly)) {
        consoleLine("The guide has no page " + toStdString(path));
        browser_->setMarkdown(localizedText(l, "This page is not in the guide.", "指南中没有这一页。"));
        shownPath = path;
        return;
    }
    const QByteArray text = file.readAll();
    // Relative images are looked up in the folder of the language, so the search path is set
    // before the text that names them.
    browser_->setSearchPaths({toQString(state_.folder())});
    // The view borrows the bytes of text, which live until render returns; pageMarkdown makes its
    // own copy.
    browser_->setMarkdown(toQString(state_.pageMarkdown(std::string_view(text.constData(), size_t(text.size())))));
    // Only a change of page jumps to the top; drawing the same path again asks for no jump.
    if (path != shownPath)
        browser_->verticalScrollBar()->setValue(0);
    shownPath = path;
}

} // namespace sonvarex::ui

#include "moc_GuidePage.cpp"
