#pragma once
// The modal editor of a level reference: a "Value" field and a "Unit" drop-down of the quantity's units,
// with what the dialog holds while open and the rule that keeps it open.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "model/AppLocalizations.h"
#include "model/LevelReference.h"

class QWidget;

namespace sonvarex::ui {

// The text under the value field that keeps the dialog open: "" when the value may become a level reference
// (finite and above 0; decibels of a reference at or below 0 would be no number).
std::string levelReferenceValueError(const AppLocalizations& localizations, double value);

// The pending value and unit, starting as the reference's.
class PendingLevelReference {
public:
    explicit PendingLevelReference(LevelReference start) : pending_(std::move(start)) {}

    // A text that reads as a finite decimal number becomes the pending value; any other is ignored.
    void typeValue(std::string_view text);
    void chooseUnit(std::string unit) { pending_.u = std::move(unit); }

    const LevelReference& pending() const { return pending_; }
    // levelReferenceValueError of the pending value.
    std::string acceptError(const AppLocalizations& localizations) const;

private:
    LevelReference pending_;
};

// The field holds the value's real text, the drop-down starts at the reference's unit. "OK" answers the
// pending value and unit, unless the value is not above 0 (a red line says so and the dialog stays); none
// when dismissed.
std::optional<LevelReference> showValueUnitDialog(QWidget* parent, const AppLocalizations& localizations,
                                                  const QString& title, const LevelReference& reference,
                                                  std::string_view quantity);

} // namespace sonvarex::ui
