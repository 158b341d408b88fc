#pragma once
// The first page and the hub of the run: it shows the banner, the four tiles and the sensor header over the
// session's stores and device monitor, and runs the tile and drawer actions.

#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <string>

#include "screens/home/HomeDrawer.h"
#include "screens/home/HomePageState.h"
#include "ui/AppServices.h"
#include "ui/AppSession.h"
#include "ui/Page.h"
#include "ui/ScreenFactory.h"

namespace sonvarex::ui {

class SensorStatusHeader;

struct HomeTile {
    std::string englishLabel;
    std::string chineseLabel;
    QString picture; // resource path
    TileNeeds needs;
    // The page for the current sensor (none when there is none).
    std::function<Page*(const SensorPtr& sensor)> pageBuilder;
    // The page's result and the sensor the page was opened for; call finished when the action has ended.
    std::function<void(std::any result, const SensorPtr& sensor, std::function<void()> finished)> onResult;
};

class HomePage : public Page {
    Q_OBJECT
public:
    // The services and the session must outlive the page.
    HomePage(AppServices& services, AppSession& session, ScreenFactoryPtr screens, QWidget* parent = nullptr);
    ~HomePage() override;

    QString title() const override;
    QAction* leadingAction() override { return drawerAction; }
    void started() override;
    void closing() override;

    // The tap on a tile.
    void openTilePage(const HomeTile& tile);
    const std::vector<HomeTile>& tiles() const { return tiles_; }

    // The drawer entries.
    void showSensorsPage();
    void showTriggersPage();
    void showSchedulesPage();
    void showOptionsPage();
    void openUserManual();
    void showAboutPage();

    void openDrawer();
    void closeDrawer();
    HomeDrawer* drawer() const { return drawer_; }

    // True from a tap until its action has ended; taps meanwhile do nothing.
    bool actionPending() const { return state.actionPending(); }

    SensorStore& sensorStore() { return session.sensorStore; }
    DeviceMonitor& deviceMonitor() { return session.deviceMonitor; }
    RecordStore& recordStore() { return session.recordStore; }
    SensorStatusHeader* header() const { return header_; }

private:
    void buildView();
    // Recovers the recordings a run that died left behind and reads the data folder's files (each that does not
    // read whole is kept at once); what the start has to tell of them.
    std::vector<StartNotice> readAtStart();
    // Each notice in a dialog of its own that stays until the user closes it.
    void tellAtStart(const std::vector<StartNotice>& notices);
    // A tile that needs a sensor, tapped with none: whether the user takes the simulated sensors instead.
    bool askTrySimulatedSensors();
    void afterCalibrationSetup(std::any result, const SensorPtr& sensor, std::function<void()> finished);
    // Pushes a page for the pending action, which ends when the page closes and after has run, or at once
    // without a page.
    void pushPending(Page* page, std::function<void(std::any)> after = {});
    bool beginDrawerAction();

    AppServices& services;
    AppSession& session;
    ScreenFactoryPtr screens;
    HomePageState state;
    std::vector<HomeTile> tiles_;
    QAction* drawerAction = nullptr;
    QPointer<HomeDrawer> drawer_;
    SensorStatusHeader* header_ = nullptr;
};

} // namespace sonvarex::ui
