#pragma once
// One line with a sensor's name and a strip of tabs, one per input that takes part in a view; reports the
// position of the tab the user picks. The calibration run page switches its shown input with it.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "model/AppLocalizations.h"

class QLabel;
class QTabBar;

namespace sonvarex::ui {

// A sensor's or record's name as the selector and the analysis pages' header show it: whole up to 20
// characters (code points), else its first 20 followed by "...".
QString shortHeaderName(const QString& name);
// "Input" and the input index counted from 1, one per entry.
QStringList inputSelectorLabels(const AppLocalizations& localizations, const std::vector<int>& inputs);

class InputSelector : public QWidget {
    Q_OBJECT
public:
    // onSelected gets the tab's position within inputs, not the input index. A position outside the list
    // selects the first tab; an empty list shows no tab.
    InputSelector(const AppLocalizations& localizations, const QString& sensorName, int initialPosition,
                  const std::vector<int>& inputs, std::function<void(int position)> onSelected,
                  QWidget* parent = nullptr);

    QString nameText() const;
    QStringList tabTexts() const;
    int currentPosition() const;
    QTabBar* tabs() const { return tabBar; }

private:
    QLabel* name = nullptr;
    QTabBar* tabBar = nullptr;
};

} // namespace sonvarex::ui
