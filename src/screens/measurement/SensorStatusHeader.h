#pragma once
// The strip at the foot of the home page: which sensor the system works with, whether it is disconnected,
// the transducers behind a conditioner, and the choice of the current sensor among the connected devices
// (automatic, or by hand with its "Choose sensor" button while more than one device is connected).

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/DeviceMonitor.h"
#include "model/Sensor.h"
#include "screens/measurement/SensorStatusHeaderState.h"

class QPushButton;
class QVBoxLayout;

namespace sonvarex::ui {

class Page;
class SensorStatusHeader;

// The header's listener on the device monitor.
class SensorStatusListener : public DeviceMonitorListener {
public:
    explicit SensorStatusListener(SensorStatusHeader* header) : header(header) {}
    void onSensorSelected(const SensorPtr& sensor) override;
    void onDevicesChanged() override;
    void onSensorConnected() override;
    void onSensorLost() override;
    void onDevicesListed(std::size_t count) override;

    QPointer<SensorStatusHeader> header;
    bool prompting = false;
};

class SensorStatusHeader : public QWidget {
    Q_OBJECT
public:
    using EditorBuilder = std::function<Page*(const SensorPtr& sensor, SensorStore& sensors)>;

    // page: the page the header sits on (its context and navigator); editor opens the sensor editor.
    SensorStatusHeader(Page& page, DeviceMonitor& monitor, SensorStore& sensorStore, EditorBuilder editor,
                       QWidget* parent = nullptr);
    ~SensorStatusHeader() override;

    // The first show: registers the listener, chooses the current sensor, asks the platform version.
    void start();
    // Removes the listener; nothing when it was never added.
    void stop();

    // Lists the devices and selects one, asking the user when several could be meant; false when no device
    // is listed.
    bool chooseSensor();
    // The "Choose sensor" button: every device is offered, even one the automatic choice would take without
    // asking; false when no device is listed.
    bool chooseAnySensor();
    // The tap: the sensor editor for the current sensor, or the choice again when there is none.
    void tap();
    // Opens the sensor editor for the current sensor, then reloads and re-applies the stored sensors.
    void openEditor();
    // The run's simulated sensors, offered under the warning while there is no sensor; none: no offer. It must
    // outlive the header.
    void setSimulatedSensors(SimulatedSensors* simulated);
    // The offer taken: adds them, says so, and chooses among the devices as at start. Nothing while not offered.
    void trySimulatedSensors();

    const SensorPtr& sensor() const { return sensor_; }
    bool choosing() const { return choosing_; }
    const std::shared_ptr<SensorStatusListener>& listener() const { return listener_; }
    // The lines shown, top to bottom (tests and screenshots).
    QStringList lines() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class SensorStatusListener;
    void rebuild();
    // Whether the header's page is the one the user sees (no page over it).
    bool onTop() const;
    // "Sensors found": true for OK.
    bool askUseSensorsFound();
    // The choice dialog over the offered devices; selects the one picked, nothing when it is dismissed.
    void askAmong(const std::vector<SensorPtr>& offer);
    // Lists the devices, noting how many there are; false (with the failure shown) when the listing fails.
    bool listDevices(std::vector<SensorPtr>& sensors);
    void showChoiceButton();
    // The page's language once the page sits in a navigator; English before.
    const AppLocalizations& shownLocalizations() const;

    Page& page;
    DeviceMonitor& monitor;
    SensorStore& sensorStore;
    EditorBuilder editor;
    SensorPtr sensor_;
    std::string platformVersion;
    std::shared_ptr<SensorStatusListener> listener_;
    bool choosing_ = false;
    bool editing = false;
    bool askWhenBack = false; // devices changed while a page was over the header's page
    std::size_t connectedDevices = 0; // at the last listing
    SimulatedSensors* simulated = nullptr;
    QVBoxLayout* content = nullptr;
    // Outside the rebuilt lines: a choice made through it selects a sensor, which rebuilds them.
    QPushButton* choiceButton = nullptr;
};

} // namespace sonvarex::ui
