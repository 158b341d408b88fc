#pragma once
// Creates, edits and deletes one stored transducer; "Save" writes the edited copies into it through the store
// the opener hands in. Leaving with unsaved edits asks whether to save them first.

#include <memory>

#include "screens/sensors/TransducerEditState.h"
#include "ui/Page.h"

class QScrollArea;

namespace sonvarex::ui {

class TransducerEditPage : public Page {
    Q_OBJECT
public:
    // A new transducer when transducer is null.
    TransducerEditPage(TransducerPtr transducer, std::shared_ptr<TransducerStore> store, QWidget* parent = nullptr);

    QString title() const override;
    QList<QAction*> titleActions() override;
    void started() override;
    bool mayLeave() override;

    const TransducerEditState& state() const { return state_; }

    // The actions of the page's controls (tests drive them too).
    void save();
    void confirmDelete();
    void openCalibration();

private:
    void rebuild();
    // Saves and tells the outcome; whether the file was written.
    bool saveAndTell();

    TransducerEditState state_;
    QAction* deleteAction = nullptr;
    QScrollArea* scroll = nullptr;
    bool resultOpen = false;
};

} // namespace sonvarex::ui
