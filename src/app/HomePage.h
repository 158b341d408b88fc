#pragma once
// The first page and the hub of the run: it owns the sensor store, the device monitor and the record store,
// shows the banner, the four tiles and the sensor header, and runs the tile and drawer actions.

#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <string>

#include "app/AppServices.h"
#include "app/Page.h"
#include "app/ScreenFactory.h"
#include "engine/device/DeviceMonitor.h"
#include "storage/RecordStore.h"
#include "storage/SensorStore.h"

namespace sonvarex::ui {

class HomeDrawer;
class SensorStatusHeader;

struct HomeTile {
    std::string englishLabel;
    std::string chineseLabel;
    QString picture; // resource path
    bool needsSensor = false;
    bool needsPermissions = false;
    bool needsConnection = false;
    // The page for the current sensor (none when there is none).
    std::function<Page*(const SensorPtr& sensor)> pageBuilder;
    // The page's result and the sensor the page was opened for; call finished when the action has ended.
    std::function<void(std::any result, const SensorPtr& sensor, std::function<void()> finished)> onResult;
};

// Why a tile opens nothing now ("Please plugin sensor"...), or none when it may go on.
std::optional<std::string> tileCheckMessage(const HomeTile& tile, const DeviceMonitor& monitor,
                                            const AppLocalizations& localizations);

class HomePage : public Page {
    Q_OBJECT
public:
    HomePage(AppServices& services, ScreenFactory screens, QWidget* parent = nullptr);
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
    bool actionPending() const { return pending; }

    SensorStore& sensorStore() { return sensorStore_; }
    DeviceMonitor& deviceMonitor() { return deviceMonitor_; }
    RecordStore& recordStore() { return recordStore_; }
    SensorStatusHeader* header() const { return header_; }

private:
    void buildView();
    void afterCalibrationSetup(std::any result, const SensorPtr& sensor, std::function<void()> finished);
    // Pushes a page as the pending action, which ends when the page closes and after has run.
    void pushPending(Page* page, std::function<void(std::any)> after = {});
    bool beginDrawerAction();

    AppServices& services;
    ScreenFactory screens;
    // In this order: the monitor works over the sensor store.
    SensorStore sensorStore_;
    DeviceMonitor deviceMonitor_;
    RecordStore recordStore_;
    std::vector<HomeTile> tiles_;
    bool pending = false;
    QAction* drawerAction = nullptr;
    HomeDrawer* drawer_ = nullptr;
    SensorStatusHeader* header_ = nullptr;
};

} // namespace sonvarex::ui
