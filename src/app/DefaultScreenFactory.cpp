#include "app/DefaultScreenFactory.h"

#include "screens/about/AboutPage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/options/OptionsPage.h"
#include "ui/PlaceholderPage.h"

namespace sonvarex::ui {

ScreenFactory defaultScreenFactory(AppServices& services)
{
    ScreenFactory factory;
    factory.recordsListPage = [](RecordStore&) -> Page* { return new PlaceholderPage("Records", "记录的数据"); };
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
    factory.vibrationPlaybackPage = [&services, links](const RecordInfoPtr& record, std::int64_t startFrame,
                                                       std::int64_t endFrame) -> Page* {
        return new VibrationPlaybackPage(services, links,
                                         std::make_shared<RecordPlayback>(record, startFrame, endFrame,
                                                                          AnalysisKind::vibration, services.scheduler));
    };
    factory.acousticPlaybackPage = [&services, links](const RecordInfoPtr& record, std::int64_t startFrame,
                                                      std::int64_t endFrame) -> Page* {
        return new AcousticPlaybackPage(services, links,
                                        std::make_shared<RecordPlayback>(record, startFrame, endFrame,
                                                                         AnalysisKind::acoustic, services.scheduler));
    };
    return factory;
}

} // namespace sonvarex::ui
