#pragma once
// Every stored sensor and transducer as a card leading to its editor, and a button that adds a transducer.
// The page changes nothing itself; it reads both files again whenever an editor closes.

#include <functional>
#include <memory>

#include "screens/sensors/SensorsPageState.h"
#include "ui/Page.h"

class QScrollArea;

namespace sonvarex::ui {

class SensorsPage : public Page {
    Q_OBJECT
public:
    // The sensor editor is opened through sensorEditor (the screen factory's entry), so that the shell and this
    // page open the same editor.
    using SensorEditorFactory = std::function<Page*(const SensorPtr& sensor, SensorStore& store)>;
    SensorsPage(SensorStore& sensors, std::shared_ptr<TransducerStore> transducers, SensorEditorFactory sensorEditor,
                QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    const SensorsPageState& state() const { return state_; }

    void openSensorEditor(const SensorPtr& sensor);
    void openTransducerEditor(const TransducerPtr& transducer);
    void addTransducer();

private:
    void reload();
    void rebuild();
    void openEditor(Page* page);

    SensorsPageState state_;
    SensorEditorFactory sensorEditor;
    QScrollArea* scroll = nullptr;
    bool editorOpen = false;
};

} // namespace sonvarex::ui
