#pragma once
// The read-only page of one stored calibration; its only action asks to delete it, and then the page closes
// with true so that its opener removes the record. It changes nothing itself.

#include "screens/sensors/CalibrationResultState.h"
#include "ui/Page.h"

namespace sonvarex {
class PreferencesStore;
}

namespace sonvarex::ui {

class CalibrationResultPage : public Page {
    Q_OBJECT
public:
    CalibrationResultPage(const PreferencesStore& preferences, CalibrationResultSubject subject,
                          QWidget* parent = nullptr);

    QString title() const override;
    QList<QAction*> titleActions() override;
    void started() override;

    // The delete question; true closes the page with true.
    void confirmDelete();

private:
    void build();

    const PreferencesStore& preferences;
    CalibrationResultSubject subject;
    QAction* deleteAction = nullptr;
    bool built = false;
};

} // namespace sonvarex::ui
