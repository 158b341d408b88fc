#pragma once
// The plain form rows: a label over a value text that a tap acts on, a label with a trailing switch, a list
// of check boxes, and a number or text row that asks through TextInputDialog.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "forms/NumberInput.h"
#include "forms/TappableRow.h"
#include "model/AppLocalizations.h"

class QCheckBox;
class QVBoxLayout;

namespace sonvarex::ui {

// Label over value text; a tap calls onTap. hint, when not empty, follows the label in red. Without onTap the
// row is disabled.
class LabelValueRow : public TappableRow {
    Q_OBJECT
public:
    LabelValueRow(const QString& label, const QString& valueText, std::function<void()> onTap = {},
                  const QString& hint = {}, QWidget* parent = nullptr);

protected:
    void act() override;

private:
    std::function<void()> onTap;
};

// Label and a trailing check box; a tap on the row or on the box flips the box and calls onChanged(new state).
// Without onChanged the row is disabled.
class SwitchRow : public TappableRow {
    Q_OBJECT
public:
    SwitchRow(const QString& label, bool state, std::function<void(bool state)> onChanged, QWidget* parent = nullptr);
    QCheckBox* checkBox() const { return box; }

protected:
    void act() override;

private:
    QCheckBox* box = nullptr;
    std::function<void(bool)> onChanged;
};

// Label over one check box per text; a change calls onChanged(position, state).
class MultiCheckRow : public QWidget {
    Q_OBJECT
public:
    MultiCheckRow(const QString& label, const QStringList& texts, const std::vector<bool>& checkStates,
                  std::function<void(int position, bool state)> onChanged, QWidget* parent = nullptr);
    QCheckBox* checkBox(int position) const;

private:
    std::vector<QCheckBox*> boxes;
};

// Label over value text; a tap opens TextInputDialog (title the label, the value text) and hands onChanged
// what applyNumberInput makes of the answer. Without onChanged the row is disabled.
class TextValueRow : public TappableRow {
    Q_OBJECT
public:
    TextValueRow(const AppLocalizations& localizations, const QString& label, const QString& valueText,
                 std::function<void(const NumberInputValue& value)> onChanged, NumberInputSpec spec = {},
                 QWidget* parent = nullptr);

protected:
    void act() override;

private:
    const AppLocalizations& localizations;
    QString label;
    QString valueText;
    std::function<void(const NumberInputValue&)> onChanged;
    NumberInputSpec spec;
};

// Empties a column of rows before it is built anew from an action of one of them: each row leaves the tree now
// and goes once the action is over, and the dialog around the column takes the height of the new rows once they
// are laid out.
void clearRowsForRebuild(QVBoxLayout* rows, QWidget* column);

} // namespace sonvarex::ui
