#include "app/DefaultScreenFactory.h"

#include "screens/about/AboutPage.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/options/OptionsPage.h"
#include "screens/records/RecordsListPage.h"
#include "screens/sensors/SensorEditPage.h"
#include "screens/sensors/SensorsPage.h"
#include "screens/triggers/TriggerPages.h"
#include "storage/TransducerStore.h"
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
    factory.triggersPage = [](TriggerList& triggers) -> Page* { return new TriggersPage(triggers); };
    factory.calibrationSchedulesPage = []() -> Page* { return new PlaceholderPage("Calibrations", "校准方案"); };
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
    // Last: the records pages take copies of the playback entries above.
    const RecordReviewLinks recordLinks{&services, factory.vibrationPlaybackPage, factory.acousticPlaybackPage};
    factory.recordsListPage = [recordLinks](RecordStore& records) -> Page* {
        return new RecordsListPage(records, recordLinks);
    };
    return factory;
}

} // namespace sonvarex::ui
