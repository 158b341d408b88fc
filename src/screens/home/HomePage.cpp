#include "screens/home/HomePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "ui/AppLocalizationsDelegate.h"
#include "screens/home/HomeDrawer.h"
#include "ui/Icons.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"
#include "engine/device/Permissions.h"
#include "screens/measurement/SensorStatusHeader.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex::ui {

namespace {

// The banner, scaled to cover the whole width at 164 px.
class Banner : public QWidget {
public:
    explicit Banner(QWidget* parent) : QWidget(parent) { setFixedHeight(164); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), primaryColor);
        // Cover: the picture keeps its aspect and fills both sides, cut in the middle.
        const QSize picture(1200, 400);
        const qreal scale = std::max(width() / qreal(picture.width()), height() / qreal(picture.height()));
        const QSize scaled(qRound(picture.width() * scale), qRound(picture.height() * scale));
        const QPoint origin((width() - scaled.width()) / 2, (height() - scaled.height()) / 2);
        // Rendered again only when the size changes, not at every paint.
        if (cached.size() != scaled * cached.devicePixelRatio() || cached.isNull())
            cached = svgPixmap(QStringLiteral(":/images/home-big.svg"), scaled);
        painter.drawPixmap(QRect(origin, scaled), cached);
    }

private:
    QPixmap cached;
};

QWidget* tileView(const HomeTile& tile, const AppLocalizations& localizations, std::function<void()> onTap,
                  QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString label = localizedText(localizations, tile.englishLabel, tile.chineseLabel);
    auto* button = new QPushButton(view);
    button->setObjectName(label);
    button->setAccessibleName(label);
    button->setFixedSize(128, 128);
    button->setIcon(QIcon(svgPixmap(tile.picture, QSize(72, 72), Qt::white)));
    button->setIconSize(QSize(72, 72));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 4px; "
                                         "border-bottom: 3px solid %2; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(primaryColor.name(), primaryDarkColor.name()));
    QObject::connect(button, &QPushButton::clicked, view, [onTap] { onTap(); });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    auto* text = new QLabel(label, view);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return view;
}

} // namespace

std::optional<std::string> tileCheckMessage(const HomeTile& tile, const DeviceMonitor& monitor,
                                            const AppLocalizations& localizations)
{
    if (!tile.needsSensor)
        return std::nullopt;
    if (!monitor.current)
        return std::string(localized(localizations, "Please plugin sensor", "请插入您的传感器"));
    if (enabledInputCount(*monitor.current) == 0)
        return std::string(
            localized(localizations, "No enabled input in current sensor!", "当前传感器没有可用的输入通道!"));
    if (tile.needsConnection && monitor.disconnected)
        return std::string(
            localized(localizations, "Sensor disconnected", "传感器已经断开连接，请连接后重试。"));
    return std::nullopt;
}

HomePage::HomePage(AppServices& services, AppSession& session, ScreenFactory screens, QWidget* parent)
    : Page(parent), services(services), session(session), screens(std::move(screens))
{
    drawerAction = new QAction(tintedIcon(icons::menu, Qt::white), QStringLiteral("Menu"), this);
    connect(drawerAction, &QAction::triggered, this, &HomePage::openDrawer);

    HomeTile vibration{"Vibration", "振动分析", QStringLiteral(":/images/vibration.svg"), true, true, true,
                       [this](const SensorPtr& sensor) {
                           return this->screens.vibrationLivePage(sensor, this->session.deviceMonitor, this->session.recordStore);
                       },
                       {}};
    HomeTile acoustic{"Acoustic", "声学分析", QStringLiteral(":/images/acoustic.svg"), true, true, true,
                      [this](const SensorPtr& sensor) {
                          return this->screens.acousticLivePage(sensor, this->session.deviceMonitor, this->session.recordStore);
                      },
                      {}};
    HomeTile records{"Records", "记录的数据", QStringLiteral(":/images/records.svg"), false, false, false,
                     [this](const SensorPtr&) { return this->screens.recordsListPage(this->session.recordStore); }, {}};
    HomeTile calibration{"Calibration", "传感器校准", QStringLiteral(":/images/calibration.svg"), true, true, true,
                         [this](const SensorPtr& sensor) { return this->screens.calibrationSetupPage(sensor); },
                         [this](std::any result, const SensorPtr& sensor, std::function<void()> finished) {
                             afterCalibrationSetup(std::move(result), sensor, std::move(finished));
                         }};
    tiles_ = {vibration, acoustic, records, calibration};
}

QString HomePage::title() const
{
    return navigator() ? appTitle(localizations()) : QStringLiteral("Sonvarex");
}

void HomePage::started()
{
    buildView();
    header_->start();
}

void HomePage::closing()
{
    if (header_)
        header_->stop();
}

void HomePage::buildView()
{
    if (header_)
        return;
    const auto& texts = localizations();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Banner(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 32, 0, 32);
    grid->setVerticalSpacing(32);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2);
        grid->addWidget(tileView(tiles_[i], texts, [this, i] { openTilePage(tiles_[i]); }, body), row, column,
                        Qt::AlignHCenter | Qt::AlignTop);
    }
    grid->setRowStretch(2, 1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // The header sits in a flat button whose own tap does nothing.
    auto* foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("headerButton"));
    auto* footLayout = new QVBoxLayout(foot);
    footLayout->setContentsMargins(0, 0, 0, 0);
    header_ = new SensorStatusHeader(*this, session.deviceMonitor, session.sensorStore, screens.sensorEditPage, foot);
    footLayout->addWidget(header_);
    layout->addWidget(foot);

    const QColor grey = greyColor;
    drawer_ = new HomeDrawer(
        texts,
        {{"Sensors", "传感器管理", QStringLiteral(":/images/icons/list.svg"), grey, [this] { showSensorsPage(); }},
         {"Triggers", "触发管理", QStringLiteral(":/images/trigger.svg"), grey, [this] { showTriggersPage(); }},
         {"Calibrations", "校准方案", QStringLiteral(":/images/calibration.svg"), grey,
          [this] { showSchedulesPage(); }},
         {"Options", "参数设置", QStringLiteral(":/images/icons/settings.svg"), grey, [this] { showOptionsPage(); }},
         {"Help", "帮助", QStringLiteral(":/images/icons/help.svg"), grey, [this] { openUserManual(); }},
         {"About", "关于", QStringLiteral(":/images/icons/info.svg"), grey, [this] { showAboutPage(); }}},
        this);
}

void HomePage::openDrawer()
{
    if (drawer_)
        drawer_->open();
}

void HomePage::closeDrawer()
{
    if (drawer_)
        drawer_->close();
}

void HomePage::pushPending(Page* page, std::function<void(std::any)> after)
{
    if (!page || !navigator())
        return;
    pending = true;
    QPointer<HomePage> self(this);
    navigator()->push(page, [self, after = std::move(after)](std::any result) {
        if (!self)
            return;
        if (after)
            after(std::move(result));
        if (self)
            self->pending = false;
    });
}

void HomePage::openTilePage(const HomeTile& tile)
{
    if (pending || !navigator())
        return;
    auto& context = this->context();
    if (auto message = tileCheckMessage(tile, session.deviceMonitor, localizations())) {
        showMessage(context, *message);
        return;
    }
    const SensorPtr checked = session.deviceMonitor.current;
    QPointer<HomePage> self(this);
    if (tile.needsSensor && tile.needsPermissions) {
        pending = true;
        try {
            // The answer is not used: the pages check what they need themselves.
            requestPermissionsWithReason({Permission::storage, Permission::microphone}, context, services.permissions,
                                         services.explanationDialog);
        } catch (const std::exception& e) {
            if (self)
                showMessage(context, e.what());
        }
        if (!self)
            return;
        pending = false;
        // The monitor may have moved on while the dialogs were open: the page gets the sensor that was checked.
        if (session.deviceMonitor.current != checked) {
            showMessage(context, session.deviceMonitor.current
                                     ? localized(localizations(), "The sensor changed. Please try again.",
                                                 "传感器已更换，请重试。")
                                     : localized(localizations(), "Please plugin sensor", "请插入您的传感器"));
            return;
        }
        if (auto message = tileCheckMessage(tile, session.deviceMonitor, localizations())) {
            showMessage(context, *message);
            return;
        }
    }
    Page* page = nullptr;
    try {
        page = tile.pageBuilder(checked);
    } catch (const std::exception& e) {
        showMessage(context, e.what());
        return;
    }
    if (!page)
        return;
    auto onResult = tile.onResult;
    pending = true;
    navigator()->push(page, [self, onResult, checked](std::any result) {
        if (!self)
            return;
        if (!onResult) {
            self->pending = false;
            return;
        }
        onResult(std::move(result), checked, [self] {
            if (self)
                self->pending = false;
        });
    });
}

void HomePage::afterCalibrationSetup(std::any result, const SensorPtr& sensor, std::function<void()> finished)
{
    const auto* setup = std::any_cast<CalibrationSetupResult>(&result);
    if (!setup || !setup->schedule) {
        finished();
        return;
    }
    // The inputs list belongs to the sensor that was set up; a different current sensor would get the wrong flags.
    if (!session.deviceMonitor.current || session.deviceMonitor.current != sensor) {
        showMessage(context(), session.deviceMonitor.current
                                   ? localized(localizations(), "The sensor changed. Please try again.",
                                               "传感器已更换，请重试。")
                                   : localized(localizations(), "Please plugin sensor", "请插入您的传感器"));
        finished();
        return;
    }
    Page* page = nullptr;
    try {
        page = screens.calibrationRunPage(session.deviceMonitor.current, session.deviceMonitor, setup->schedule, setup->inputs);
    } catch (const std::exception& e) {
        showMessage(context(), e.what());
    }
    if (!page) {
        finished();
        return;
    }
    QPointer<HomePage> self(this);
    navigator()->push(page, [self, finished](std::any) {
        if (!self)
            return;
        try {
            self->session.sensorStore.reloadSensors();
            self->session.deviceMonitor.applyStoredSensorConfig();
        } catch (const std::exception& e) {
            showMessage(self->context(), e.what());
        }
        finished();
    });
}

bool HomePage::beginDrawerAction()
{
    closeDrawer();
    return !pending && navigator();
}

void HomePage::showSensorsPage()
{
    if (!beginDrawerAction())
        return;
    Page* page = nullptr;
    try {
        page = screens.sensorsPage(session.sensorStore, std::make_shared<TransducerStore>());
    } catch (const std::exception& e) {
        showMessage(context(), e.what());
        return;
    }
    pushPending(page, [this](std::any) {
        try {
            session.sensorStore.reloadSensors();
            session.deviceMonitor.applyStoredSensorConfig();
        } catch (const std::exception& e) {
            showMessage(context(), e.what());
        }
    });
}

namespace {

// Writes a settings file only when the page changed something: a save of untouched values over a file that
// could not be read completely would lose what it still holds.
template <class Save>
void saveIfChanged(UiContext& context, const std::string& before, const std::string& after, Save save)
{
    if (before == after)
        return;
    try {
        if (!save())
            showMessage(context, localized(context.localizations(), "The settings could not be saved.",
                                           "设置无法保存。"));
    } catch (const std::exception& e) {
        showMessage(context, e.what());
    }
}

} // namespace

void HomePage::showTriggersPage()
{
    if (!beginDrawerAction())
        return;
    try {
        AnalysisSettings& settings = getAnalysisSettings();
        const std::string before = analysisSettingsToJson(settings).dump();
        Page* page = screens.triggersPage(settings.triggers);
        pushPending(page, [this, &settings, before](std::any) {
            saveIfChanged(context(), before, analysisSettingsToJson(settings).dump(),
                          [&settings] { return saveAnalysisSettings(settings); });
        });
    } catch (const std::exception& e) {
        showMessage(context(), e.what());
    }
}

void HomePage::showSchedulesPage()
{
    if (!beginDrawerAction())
        return;
    try {
        pushPending(screens.calibrationSchedulesPage());
    } catch (const std::exception& e) {
        showMessage(context(), e.what());
    }
}

void HomePage::showOptionsPage()
{
    if (!beginDrawerAction())
        return;
    try {
        PreferencesStore& preferences = getPreferences();
        AnalysisSettings& settings = getAnalysisSettings();
        const std::string preferencesBefore = preferences.toJson().dump();
        const std::string settingsBefore = analysisSettingsToJson(settings).dump();
        pushPending(screens.optionsPage(preferences, settings),
                    [this, &preferences, &settings, preferencesBefore, settingsBefore](std::any) {
                        saveIfChanged(context(), preferencesBefore, preferences.toJson().dump(),
                                      [&preferences] { return savePreferences(preferences); });
                        saveIfChanged(context(), settingsBefore, analysisSettingsToJson(settings).dump(),
                                      [&settings] { return saveAnalysisSettings(settings); });
                    });
    } catch (const std::exception& e) {
        showMessage(context(), e.what());
    }
}

void HomePage::openUserManual()
{
    closeDrawer();
    services.urlLauncher.openUrl("https://" + services.maker.webHost + "/manual/sonvarex/");
}

void HomePage::showAboutPage()
{
    if (!beginDrawerAction())
        return;
    pushPending(screens.aboutPage());
}

} // namespace sonvarex::ui
