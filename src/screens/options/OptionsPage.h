#pragma once
// The Options page: the preferences and the analysis settings as sections of rows that edit the two objects in
// place (the opener saves them once the page has closed).

#include <QString>
#include <map>
#include <optional>

#include "screens/options/OptionsPageState.h"
#include "ui/Page.h"

class QScrollArea;

namespace sonvarex::ui {

class OptionsPage : public Page {
    Q_OBJECT
public:
    // Edits both objects in place; owns neither. The rows are built once the page is on a navigator.
    OptionsPage(PreferencesStore& preferences, AnalysisSettings& settings, QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    // The widget of a row as currently built, or null (tests).
    QWidget* rowWidget(OptionRowId id) const;
    QScrollArea* scrollArea() const { return scroll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ensureBuilt();
    void rebuild();
    // A tap on a row: asks through the row's dialog and hands the answer to the state.
    void activate(const OptionEntry& entry);
    void flip(OptionRowId id, bool state);
    QWidget* buildEntry(const OptionEntry& entry, QWidget* parent);

    PreferencesStore& preferences;
    AnalysisSettings& settings;
    std::optional<OptionsPageState> state;
    QScrollArea* scroll = nullptr;
    std::map<OptionRowId, QWidget*> rows;
};

} // namespace sonvarex::ui
