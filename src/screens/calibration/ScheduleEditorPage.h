#pragma once
// The editor of one calibration schedule: name, unit type, unit, spectrum unit and the items, saved or
// deleted through fresh stores; asks before leaving with unsaved changes.

#include <QPushButton>

#include "screens/calibration/ScheduleEditorState.h"
#include "ui/Page.h"

class QAction;
class QScrollArea;

namespace sonvarex::ui {

class ScheduleEditorPage : public Page {
    Q_OBJECT
public:
    // The sensor, when given, is the current one: the marks of the points measure for it.
    explicit ScheduleEditorPage(CalibrationSchedulePtr schedule, SensorPtr sensor = nullptr, QWidget* parent = nullptr);

    QString title() const override;
    QList<QAction*> titleActions() override;
    bool mayLeave() override;
    void started() override;

    // The actions of the page.
    void addScheduleItem();
    void editItemFrequency(std::size_t index);
    void editItemReference(std::size_t index);
    void deleteScheduleItem(std::size_t index);
    void saveScheduleEdits();
    void deleteScheduleEdit();

    ScheduleEditorState& state() { return state_; }
    // The item rows as shown: frequency and reference.
    QStringList itemTexts() const;

private:
    void rebuild();
    void report(const std::string& text);

    ScheduleEditorState state_;
    QAction* deleteAction = nullptr;
    QScrollArea* scroll = nullptr;
    QStringList shownItems;
};

} // namespace sonvarex::ui
