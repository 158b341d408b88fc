/*
 * Shows a shortened sensor name at the left and a tab for each input at the right, and reports
 * clicks on the tabs. What is reported is the position in the given list of inputs, not the input
 * itself, so the caller has to map it back. The labels are made once in the constructor and do not
 * follow later changes.
 */
#include "screens/measurement/InputSelector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <algorithm>

#include "ui/Texts.h"

namespace sonvarex::ui {

// A name of exactly 20 characters ends the loop first and is returned whole; one of 21 keeps its
// first 20 and gains "...".
QString shortHeaderName(const QString& name)
{
    constexpr int limit = 20;
    // Counted in code points, not UTF-16 units: an emoji is one character and its pair is never split.
    qsizetype units = 0;
    for (int characters = 0; units < name.size(); ++characters) {
        if (characters == limit)
            return name.left(units) + QStringLiteral("...");
        // An unpaired surrogate counts as one character, and the bounds check keeps a high one at
        // the end from reading past the name.
        const bool pair = name.at(units).isHighSurrogate() && units + 1 < name.size() &&
                          name.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return name;
}

// Inputs count from 0, labels from 1: inputs 0 and 2 give "Input 1" and "Input 3", at positions 0
// and 1.
QStringList inputSelectorLabels(const AppLocalizations& localizations, const std::vector<int>& inputs)
{
    QStringList labels;
    for (int k : inputs)
        labels.push_back(localizedText(localizations, "Input", "输入") + QStringLiteral(" ") + QString::number(k + 1));
    return labels;
}

InputSelector::InputSelector(const AppLocalizations& localizations, const QString& sensorName, int initialPosition,
                             const std::vector<int>& inputs, std::function<void(int position)> onSelected,
                             QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    name = new QLabel(shortHeaderName(sensorName), this);
    name->setObjectName(QStringLiteral("sensorName"));
    row->addWidget(name);
    row->addStretch(1);
    tabBar = new QTabBar(this);
    tabBar->setObjectName(QStringLiteral("inputTabs"));
    tabBar->setExpanding(true);
    tabBar->setDrawBase(false);
    for (const QString& label : inputSelectorLabels(localizations, inputs))
        tabBar->addTab(label);
    // A position out of range leaves the tab bar's own first selection.
    if (initialPosition >= 0 && initialPosition < tabBar->count())
        tabBar->setCurrentIndex(initialPosition);
    // Measured once the tabs are in, as the size hint depends on them.
    tabBar->setFixedSize(std::max(200, tabBar->sizeHint().width()), 32);
    // Connected after the initial selection, so that only the user's picks are reported.
    connect(tabBar, &QTabBar::tabBarClicked, this, [onSelected](int position) {
        // Qt reports -1 for a click beside the tabs. A click on the tab already selected is
        // reported too.
        if (position >= 0 && onSelected)
            onSelected(position);
    });
    row->addWidget(tabBar);
}

QString InputSelector::nameText() const
{
    return name->text();
}

QStringList InputSelector::tabTexts() const
{
    QStringList texts;
    for (int i = 0; i < tabBar->count(); ++i)
        texts.push_back(tabBar->tabText(i));
    return texts;
}

int InputSelector::currentPosition() const
{
    return tabBar->currentIndex();
}

} // namespace sonvarex::ui

#include "moc_InputSelector.cpp"
