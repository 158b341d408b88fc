#pragma once
// The two selectors that keep the last accepted value: a drop-down list and a list tile that asks a picker.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "forms/TappableRow.h"

class QLabel;

namespace sonvarex::ui {

// Shows each entry by its text; a choice becomes the current one only when onSelect(position) returns true,
// else the previous one is shown again.
class ValueDropdown : public QComboBox {
    Q_OBJECT
public:
    ValueDropdown(const QStringList& entries, int currentPosition, std::function<bool(int position)> onSelect,
                  QWidget* parent = nullptr);
    int currentPosition() const { return accepted; }

private:
    void choose(int position);
    std::function<bool(int)> onSelect;
    int accepted = -1;
};

// Title over the value text; a tap calls pick(current value text) and shows the text it returns.
class ValuePickerTile : public TappableRow {
    Q_OBJECT
public:
    ValuePickerTile(const QString& title, const QString& value,
                    std::function<std::optional<QString>(const QString& current)> pick, QWidget* parent = nullptr);
    QString value() const;

protected:
    void act() override;

private:
    QLabel* valueLabel = nullptr;
    std::function<std::optional<QString>(const QString&)> pick;
};

} // namespace sonvarex::ui
