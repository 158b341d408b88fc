#pragma once
// Names a stored sensor and manages its inputs (enabled inputs, calibration results, the device's default
// sensitivity, a conditioner's transducers) on a working copy; "Save" stores it. Leaving with unsaved edits
// asks whether to save them first.

#include <memory>
#include <optional>

#include "screens/sensors/SensorEditState.h"
#include "ui/Page.h"

class QScrollArea;

namespace sonvarex::ui {

class SensorEditPage : public Page {
    Q_OBJECT
public:
    SensorEditPage(SensorStore& store, SensorPtr sensor, std::shared_ptr<TransducerStore> transducers,
                   QWidget* parent = nullptr);

    QString title() const override;
    void started() override;
    bool mayLeave() override;

    const SensorEditState& state() const { return state_; }

    // The actions of the page's controls (tests drive them too).
    void save();
    void openInputCalibration(std::size_t index);
    void openTransducerCalibration(std::size_t index);
    // The transducer tile's picker: the tile's new text, or none.
    std::optional<QString> chooseTransducer(std::size_t index, const QString& current);

private:
    void rebuild();
    void buildChannelSection(QWidget* content);
    // Saves and tells the outcome; whether nothing is left unsaved.
    bool saveAndTell();
    void openResult(Page* page, std::function<void()> onDeleted);

    SensorEditState state_;
    QScrollArea* scroll = nullptr;
    bool childOpen = false;
};

} // namespace sonvarex::ui
