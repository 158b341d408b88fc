#pragma once
// The axis dialog of the spectrum and band charts: mode (optional), automatic or manual range, and the
// manual maximum and minimum of one axis, edited on a copy so that Cancel changes nothing.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "model/AppLocalizations.h"
#include "model/AxisSettings.h"

class QVBoxLayout;

namespace sonvarex::ui {

// The range a chart draws an axis with, from its settings.
using DrawnRange = std::function<AxisRange(const AxisSettings&)>;

// The rows over one AxisSettings, changed in place: Mode (only with showMode), Range, and Max and Min while
// the range is manual. Max and Min show the range the chart draws (drawn; without one the stored range).
class AxisSettingsEditor : public QWidget {
    Q_OBJECT
public:
    AxisSettingsEditor(const AppLocalizations& localizations, AxisSettings& settings, bool showMode,
                       DrawnRange drawn = {}, QWidget* parent = nullptr);

    const AxisSettings& settings() const { return edited; }

private:
    void rebuild();

    const AppLocalizations& localizations;
    AxisSettings& edited;
    bool showMode;
    DrawnRange drawn;
    QVBoxLayout* rows = nullptr;
};

// The edited copy on OK; none on Cancel or dismissal. The given settings are never changed.
std::optional<AxisSettings> showAxisSettingsDialog(QWidget* parent, const AppLocalizations& localizations,
                                                   const QString& title, const AxisSettings& settings, bool showMode,
                                                   DrawnRange drawn = {});

} // namespace sonvarex::ui
