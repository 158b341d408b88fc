#pragma once
// The plain form rows: a label over a value text that a tap acts on, a list of check boxes, and a number
// or text row that asks through TextInputDialog.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "forms/NumberInput.h"
#include "model/AppLocalizations.h"

class QCheckBox;

namespace sonvarex::ui {

// Label over value text; a tap calls onTap. Without onTap the row is disabled.
class LabelValueRow : public QWidget {
    Q_OBJECT
public:
    LabelValueRow(const QString& label, const QString& valueText, std::function<void()> onTap = {},
                  QWidget* parent = nullptr);
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap;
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
class TextValueRow : public QWidget {
    Q_OBJECT
public:
    TextValueRow(const AppLocalizations& localizations, const QString& label, const QString& valueText,
                 std::function<void(const NumberInputValue& value)> onChanged, NumberInputSpec spec = {},
                 QWidget* parent = nullptr);
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const AppLocalizations& localizations;
    QString label;
    QString valueText;
    std::function<void(const NumberInputValue&)> onChanged;
    NumberInputSpec spec;
};

} // namespace sonvarex::ui
