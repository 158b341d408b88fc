#pragma once
// The axis dialog of the spectrum and band charts: mode (optional), automatic or manual range, and the
// manual maximum and minimum of one axis, edited on a copy so that Cancel changes nothing.

#include <QString>
#include <QWidget>
#include <optional>

#include "model/AppLocalizations.h"
#include "model/AxisSettings.h"

class QVBoxLayout;

namespace sonvarex::ui {

// The rows over one AxisSettings, changed in place: Mode (only with showMode), Range, and Max and Min while
// the range is manual.
class AxisSettingsEditor : public QWidget {
    Q_OBJECT
public:
    AxisSettingsEditor(const AppLocalizations& localizations, AxisSettings& settings, bool showMode,
                       QWidget* parent = nullptr);

    const AxisSettings& settings() const { return edited; }

private:
    void rebuild();

    const AppLocalizations& localizations;
    AxisSettings& edited;
    bool showMode;
    QVBoxLayout* rows = nullptr;
};

// The edited copy on OK; none on Cancel or dismissal. The given settings are never changed.
std::optional<AxisSettings> showAxisSettingsDialog(QWidget* parent, const AppLocalizations& localizations,
                                                   const QString& title, const AxisSettings& settings,
                                                   bool showMode);

} // namespace sonvarex::ui
