#pragma once
// The triggers list, which adds and removes the user's slope triggers, and the editor that changes one slope
// trigger in place. Neither writes a file: the opener saves the analysis settings once the list closes.

#include "model/Trigger.h"
#include "ui/Page.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace sonvarex::ui {

class TriggerEditPage : public Page {
    Q_OBJECT
public:
    // Edits a slope trigger; any other kind is shown read-only. Closes with true when the user deletes it.
    explicit TriggerEditPage(TriggerPtr trigger, QWidget* parent = nullptr);

    QString title() const override;
    QList<QAction*> titleActions() override;
    void started() override;

    bool editable() const { return slope != nullptr; }
    void confirmDelete();

private:
    void rebuild();

    TriggerPtr trigger;
    SlopeTriggerPtr slope; // null for a trigger that cannot be edited here
    QAction* deleteAction = nullptr;
    QVBoxLayout* column = nullptr;
    QLabel* heading = nullptr;
    QWidget* picture = nullptr;
    QScrollArea* scroll = nullptr;
};

class TriggersPage : public Page {
    Q_OBJECT
public:
    // Shows and changes the list's user triggers and next id.
    explicit TriggersPage(TriggerList& triggers, QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    void addTrigger();
    void editTrigger(std::size_t position);

private:
    void rebuild();

    TriggerList& triggers;
    QScrollArea* scroll = nullptr;
    bool editorOpen = false;
};

} // namespace sonvarex::ui
