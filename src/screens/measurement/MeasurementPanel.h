#pragma once
// The grid of value cards beside the chart of an analysis page: one card per row of the value list, one value
// per shown input in the input's colour, refreshed every 250 ms. Cursor rows can be removed from their card.
// No value widens the panel: a card's texts are cut to its width (whole in the tooltip), and a narrow panel
// lays out fewer cards per row.

#include <QWidget>
#include <functional>
#include <vector>

#include "engine/Scheduler.h"
#include "model/AppLocalizations.h"
#include "screens/measurement/ValueLists.h"

class QGridLayout;
class QLabel;

namespace sonvarex::ui {

class MeasurementPanel : public QWidget {
    Q_OBJECT
public:
    MeasurementPanel(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~MeasurementPanel() override;

    // What the panel shows: the rows (owned by the page, refreshed in place), the analysis's chains, the
    // selected input (-1 or an invalid position: all), whether the page shows no input, and the cards per row
    // the layout asks for (0 counts as 1; fewer when the panel is too narrow). Computes the values at once.
    void setContent(ValueList* items, const ChainList* chains, int selectedInput, bool noInput, int columns);
    // One refresh as the timer runs it.
    void refresh();
    // Whether the analysis runs (none: always); a stopped one keeps the values last shown.
    void setRunning(std::function<bool()> check) { running = std::move(check); }

    // The card titles and their value texts as shown, row by row (tests and screenshots).
    QStringList cardTexts() const;
    // The cards per row as laid out now.
    int shownColumns() const { return laidColumns; }
    // Asks, in the compact form, then removes the cursor of the row at position; false when the row has none.
    bool removeCursorAt(int position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildCards();
    // Puts the cards into the grid at the columns the width holds.
    void placeCards();
    void updateCards();
    bool compact() const;
    // Tells the page's layout when what the panel asks for has changed since it last told it.
    void reportHints();

    Scheduler& scheduler;
    const AppLocalizations& localizations;
    Scheduler::TaskId timer = 0;
    ValueList* items = nullptr;
    const ChainList* chains = nullptr;
    int selectedInput = -1;
    bool noInput = false;
    int columns = 1;
    int laidColumns = 0;
    std::function<bool()> running;
    bool preferencesLoaded = false;
    bool builtCompact = true;
    std::size_t builtItems = 0;
    std::vector<std::size_t> builtCells;
    // The cards' grid lives on a widget of its own, so that its relayouts stop at the panel.
    QWidget* body = nullptr;
    QGridLayout* grid = nullptr;
    QSize reportedHint;
    QSize reportedMinimum;
    std::vector<QWidget*> cards;
    std::vector<QLabel*> titles;
    std::vector<QLabel*> values;
};

} // namespace sonvarex::ui
