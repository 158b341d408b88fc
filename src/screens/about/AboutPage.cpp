/*
 * Builds a scrolling column of rows once, in the constructor; after that, only texts and the
 * visibility of the debug row change. While the page has no navigator the texts are English, and
 * started() and showEvent() set them again in the page's language. The version and the tap count
 * live in a plain state object, which the page asks first before it changes its widgets. Standard
 * exceptions from the version and link services end in one reporting method, so a failed service
 * leaves the page usable.
 */
#include "screens/about/AboutPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "screens/about/DebugInfoPage.h"
#include "ui/Icons.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"
#include "forms/AppTextStyles.h"
#include "model/Console.h"

namespace sonvarex::ui {

namespace {

// More taps than this turn debug mode on.
constexpr int debugTapThreshold = 5;

// A list row of the contact list: its icon, a gap and its text; the whole row is the tap target.
QPushButton* contactRow(const char* icon, const QString& text, QWidget* parent)
{
    auto* row = new QPushButton(tintedIcon(icon, greyColor), text, parent);
    row->setFlat(true);
    row->setIconSize(QSize(24, 24));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(48);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 16px; border: none; }"
                                      "QPushButton:pressed { background: rgba(0, 0, 0, 24); }"));
    return row;
}

// Makes a borderless button without a text; the caller or applyTexts() sets it. The colour goes in
// through a changed copy of the palette, because palette() gives read-only access.
QPushButton* textButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, primaryColor);
    button->setPalette(palette);
    return button;
}

} // namespace

void AboutPageState::setVersionInfo(const AppVersionInfo& info)
{
    version = info.version;
    buildNumber = info.buildNumber;
}

// Returns true once in the life of a state. Taps 1 to 5 raise the count to 5 and return false; the
// sixth makes it 6, which is above the threshold, and turns debug mode on. Later taps leave at the
// first test and are not counted.
bool AboutPageState::onVersionTap()
{
    if (debugMode)
        return false;
    ++versionTapCount;
    if (versionTapCount <= debugTapThreshold)
        return false;
    debugMode = true;
    return true;
}

AboutPage::AboutPage(const AppServices& services, QWidget* parent) : Page(parent), services(services)
{
    QWidget* body = makeScrollingBody();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(8);

    // The banner is three times as wide as high.
    auto* picture = new QLabel(body);
    picture->setObjectName(QStringLiteral("aboutPicture"));
    picture->setPixmap(svgPixmap(QStringLiteral(":/images/home-big.svg"), QSize(384, 128)));
    picture->setFixedHeight(128);
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);

    appTitle = new QLabel(body);
    appTitle->setObjectName(QStringLiteral("appTitle"));
    appTitle->setAlignment(Qt::AlignCenter);
    AppTextStyles::of(this).headlineStyle.applyTo(appTitle);
    layout->addWidget(appTitle);

    versionButton = textButton(body);
    versionButton->setObjectName(QStringLiteral("versionButton"));
    // The same text that versionText() gives while both parts are empty, so the button looks alike
    // before the version is read and after a failed first read.
    versionButton->setText(QStringLiteral("+"));
    connect(versionButton, &QPushButton::clicked, this, &AboutPage::onVersionTap);
    // The alignment keeps the button at its own width; without it the tap target would fill the
    // row.
    layout->addWidget(versionButton, 0, Qt::AlignHCenter);

    // "this->" picks the page's own copy of the services; the plain name means the constructor's
    // parameter here. The lambdas below also read the member, since the parameter is gone by the
    // time of a click.
    const MakerInfo& maker = this->services.maker;
    auto* phone = contactRow(icons::phone, toQString(maker.telephone), body);
    connect(phone, &QPushButton::clicked, this, [this] { openUrl("tel:" + this->services.maker.telephone); });
    layout->addWidget(phone);
    auto* web = contactRow(icons::web, toQString(maker.webHost), body);
    connect(web, &QPushButton::clicked, this, [this] { openUrl("https://" + this->services.maker.webHost); });
    layout->addWidget(web);
    auto* email = contactRow(icons::email, toQString(maker.email), body);
    connect(email, &QPushButton::clicked, this, [this] { openUrl("mailto:" + this->services.maker.email); });
    layout->addWidget(email);
    debugRow = contactRow(icons::bug, QStringLiteral("Debug Information"), body);
    debugRow->setObjectName(QStringLiteral("debugRow"));
    // A hidden row takes no room in the layout, and one hidden explicitly stays so when the page
    // is shown. onVersionTap() brings it in between the contacts and the agreements.
    debugRow->hide();
    connect(debugRow, &QPushButton::clicked, this, &AboutPage::showDebugInfo);
    layout->addWidget(debugRow);

    auto* agreements = new QHBoxLayout;
    // Equal stretches on both sides keep the two buttons together in the middle.
    agreements->addStretch(1);
    privacyButton = textButton(body);
    connect(privacyButton, &QPushButton::clicked, this, [this] { openAgreement("privacy_agreement.html"); });
    agreements->addWidget(privacyButton);
    eulaButton = textButton(body);
    connect(eulaButton, &QPushButton::clicked, this, [this] { openAgreement("user_agreement.html"); });
    agreements->addWidget(eulaButton);
    agreements->addStretch(1);
    layout->addLayout(agreements);
    layout->addStretch(1);

    // Gives the title and the agreement buttons their first texts; they were created empty.
    applyTexts();
}

// Can be called before the page is on a navigator, where the page's language is not known yet; the
// title is then English.
QString AboutPage::title() const
{
    if (!navigator())
        return QStringLiteral("About");
    return localizedText(localizations(), "About", "关于");
}

void AboutPage::started()
{
    applyTexts();
    loadAboutInfo();
}

// Sets the texts at every show, so the page does not keep those of an earlier language when it
// comes back into view.
void AboutPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    applyTexts();
}

// Covers just the three texts that have a translation here; the contact rows, the version and the
// debug row keep what they were given.
void AboutPage::applyTexts()
{
    const AppLocalizations& table = navigator() ? localizations() : AppLocalizations::english();
    appTitle->setText(localizedText(table, "Sonvarex", "Quorvix"));
    privacyButton->setText(localizedText(table, "Privacy Agreement", "隐私协议"));
    eulaButton->setText(localizedText(table, "EULA", "用户协议"));
}

// If versionInfo() throws, nothing is stored and the button shows the earlier state: "+" on a
// first failure. With version "1.2" and build "7" it shows "1.2+7".
void AboutPage::loadAboutInfo()
{
    try {
        state_.setVersionInfo(services.version.versionInfo());
    } catch (const std::exception& error) {
        report("Reading the version failed", error);
    }
    versionButton->setText(toQString(state_.versionText()));
}

// Acts on the one tap for which the state returns true. The row is shown first and does not depend
// on a navigator; the message needs one.
void AboutPage::onVersionTap()
{
    if (!state_.onVersionTap())
        return;
    debugRow->show();
    if (navigator())
        showMessage(context(), "Enter debug mode");
}

// The contact rows and the agreements all come through here. Catching the exception matters
// because these calls start in click handlers, and Qt does not support exceptions that pass
// through its event loop.
void AboutPage::openUrl(const std::string& url)
{
    // Whether the link opened is not used.
    try {
        services.urlLauncher.openUrl(url);
    } catch (const std::exception& error) {
        report("Opening a link failed", error);
    }
}

void AboutPage::openAgreement(const std::string& fileName)
{
    openUrl("https://" + services.maker.webHost + "/app-data/sonvarex/" + fileName);
}

// The page is created inside the test, so that none is left without an owner when there is no
// navigator to push it on.
void AboutPage::showDebugInfo()
{
    if (navigator())
        navigator()->push(new DebugInfoPage(services));
}

// The console gets the step and the error, the user just the error's text. The console line comes
// first and needs no navigator, so a failure before the page is shown is still recorded.
void AboutPage::report(const char* what, const std::exception& error)
{
    consoleLine(std::string(what) + ": " + error.what());
    if (navigator())
        showMessage(context(), error.what());
}

} // namespace sonvarex::ui

#include "moc_AboutPage.cpp"
