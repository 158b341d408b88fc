#include "app/DefaultScreenFactory.h"

#include "screens/about/AboutPage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/options/OptionsPage.h"
#include "screens/records/RecordsListPage.h"
#include "ui/PlaceholderPage.h"

namespace sonvarex::ui {

ScreenFactory defaultScreenFactory(AppServices& services)
{
    ScreenFactory factory;
    factory.calibrationSetupPage = [](const SensorPtr&) -> Page* {
        return new PlaceholderPage("Calibration", "传感器校准");
    };
    factory.calibrationRunPage = [](const SensorPtr&, DeviceMonitor&, const CalibrationSchedulePtr&,
                                    const std::vector<bool>&) -> Page* {
        return new PlaceholderPage("Calibration", "传感器校准");
    };
    factory.sensorsPage = [](SensorStore&, std::shared_ptr<TransducerStore>) -> Page* {
        return new PlaceholderPage("Sensors", "传感器管理");
    };
    factory.triggersPage = [](TriggerList&) -> Page* { return new PlaceholderPage("Triggers", "触发管理"); };
    factory.calibrationSchedulesPage = []() -> Page* { return new PlaceholderPage("Calibrations", "校准方案"); };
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
    // Last: the records pages take copies of the playback entries above.
    const RecordReviewLinks recordLinks{&services, factory.vibrationPlaybackPage, factory.acousticPlaybackPage};
    factory.recordsListPage = [recordLinks](RecordStore& records) -> Page* {
        return new RecordsListPage(records, recordLinks);
    };
    return factory;
}

} // namespace sonvarex::ui
