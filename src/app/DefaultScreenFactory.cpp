#include "app/DefaultScreenFactory.h"

#include "screens/about/AboutPage.h"
#include "screens/calibration/CalibrationRunPage.h"
#include "screens/calibration/CalibrationSchedulesPage.h"
#include "screens/calibration/CalibrationSetupPage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/options/OptionsPage.h"
#include "screens/records/RecordsListPage.h"
#include "screens/sensors/SensorEditPage.h"
#include "screens/sensors/SensorsPage.h"
#include "screens/triggers/TriggerPages.h"
#include "storage/TransducerStore.h"

namespace sonvarex::ui {

ScreenFactory defaultScreenFactory(AppServices& services)
{
    ScreenFactory factory;
    factory.calibrationSetupPage = [](const SensorPtr& sensor) -> Page* { return new CalibrationSetupPage(sensor); };
    factory.calibrationRunPage = [&services](const SensorPtr& sensor, DeviceMonitor& monitor,
                                             const CalibrationSchedulePtr& schedule,
                                             const std::vector<bool>& inputs) -> Page* {
        return new CalibrationRunPage(services, sensor, monitor, schedule, inputs);
    };
    factory.triggersPage = [](TriggerList& triggers) -> Page* { return new TriggersPage(triggers); };
    factory.calibrationSchedulesPage = []() -> Page* { return new CalibrationSchedulesPage; };
    factory.sensorEditPage = [](const SensorPtr& sensor, SensorStore& sensors) -> Page* {
        return new SensorEditPage(sensors, sensor, std::make_shared<TransducerStore>());
    };
    factory.sensorsPage = [editor = factory.sensorEditPage](SensorStore& sensors,
                                                            std::shared_ptr<TransducerStore> transducers) -> Page* {
        return new SensorsPage(sensors, std::move(transducers), editor);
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
    // Last: the records pages take copies of the playback entries above.
    const RecordReviewLinks recordLinks{&services, factory.vibrationPlaybackPage, factory.acousticPlaybackPage};
    factory.recordsListPage = [recordLinks](RecordStore& records) -> Page* {
        return new RecordsListPage(records, recordLinks);
    };
    return factory;
}

} // namespace sonvarex::ui
