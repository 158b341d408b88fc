#include "app/DefaultScreenFactory.h"

#include "screens/about/AboutPage.h"
#include "screens/calibration/CalibrationRunPage.h"
#include "screens/calibration/CalibrationSchedulesPage.h"
#include "screens/calibration/CalibrationSetupPage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/options/OptionsPage.h"
#include "ui/PlaceholderPage.h"

namespace sonvarex::ui {

ScreenFactory defaultScreenFactory(AppServices& services)
{
    ScreenFactory factory;
    factory.recordsListPage = [](RecordStore&) -> Page* { return new PlaceholderPage("Records", "记录的数据"); };
    factory.calibrationSetupPage = [](const SensorPtr& sensor) -> Page* { return new CalibrationSetupPage(sensor); };
    factory.calibrationRunPage = [&services](const SensorPtr& sensor, DeviceMonitor& monitor,
                                             const CalibrationSchedulePtr& schedule,
                                             const std::vector<bool>& inputs) -> Page* {
        return new CalibrationRunPage(services, sensor, monitor, schedule, inputs);
    };
    factory.sensorsPage = [](SensorStore&, std::shared_ptr<TransducerStore>) -> Page* {
        return new PlaceholderPage("Sensors", "传感器管理");
    };
    factory.triggersPage = [](TriggerList&) -> Page* { return new PlaceholderPage("Triggers", "触发管理"); };
    factory.calibrationSchedulesPage = []() -> Page* { return new CalibrationSchedulesPage; };
    factory.sensorEditPage = [](const SensorPtr&, SensorStore&) -> Page* {
        return new PlaceholderPage("Sensor", "传感器");
    };
    factory.optionsPage = [](PreferencesStore& preferences, AnalysisSettings& settings) -> Page* {
        return new OptionsPage(preferences, settings);
    };
    factory.aboutPage = [&services]() -> Page* { return new AboutPage(services); };
    const AnalysisPageLinks links{factory.optionsPage, factory.triggersPage};
    factory.vibrationLivePage = [&services, links](const SensorPtr& sensor, DeviceMonitor& monitor,
                                                   RecordStore& records) -> Page* {
        return new VibrationLivePage(services, links, records, monitor, sensor);
    };
    factory.acousticLivePage = [&services, links](const SensorPtr& sensor, DeviceMonitor& monitor,
                                                  RecordStore& records) -> Page* {
        return new AcousticLivePage(services, links, records, monitor, sensor);
    };
    return factory;
}

} // namespace sonvarex::ui
