/*
 * Shows the points table as a grid of labels, with a button in the last column of each row. A
 * periodic task builds the table's data anew and compares its number of rows with that on screen:
 * an equal number just gets new texts and marks, another number has all cells deleted and made
 * again. Row positions are thus the link between the data, the widgets and the item index that a
 * tap passes on.
 */
#include "screens/calibration/CalibrationPointsTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

const QString cellStyle = QStringLiteral("border: 1px solid #9E9E9E; padding: 4px;");
// Built from cellStyle, so it must stay below it: such constants are initialised in the order of
// their definition within a file.
const QString trackedStyle = cellStyle + QStringLiteral(" background: rgb(3, 169, 244);");

QLabel* makeCell(QWidget* parent)
{
    auto* cell = new QLabel(parent);
    cell->setAlignment(Qt::AlignCenter);
    cell->setStyleSheet(cellStyle);
    return cell;
}

} // namespace

// The scheduler, the texts, the analysis and the preferences are held by reference or pointer and
// must outlive the widget. The first refresh runs here, so the table is filled before the timer's
// first turn.
CalibrationPointsTable::CalibrationPointsTable(Scheduler& scheduler, const AppLocalizations& localizations,
                                               const CalibrationAnalysis& analysis, std::size_t inputIndex,
                                               const PreferencesStore* preferences, std::string sensitivityUnit,
                                               std::function<void(std::size_t, std::size_t)> onPointTap,
                                               QWidget* parent)
    : QWidget(parent), scheduler(scheduler), localizations(localizations), analysis(analysis), inputIndex(inputIndex),
      preferences(preferences), sensitivityUnit(std::move(sensitivityUnit)), onPointTap(std::move(onPointTap))
{
    grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setSpacing(0);
    refresh();
    QPointer<CalibrationPointsTable> self(this);
    timer = scheduler.schedulePeriodic(refreshPeriod, [self] {
        if (self)
            self->refresh();
    });
}

// Uses the scheduler once more, so it must still exist here. The task is cancelled so that it does
// not go on running for a deleted table.
CalibrationPointsTable::~CalibrationPointsTable()
{
    scheduler.cancel(timer);
}

void CalibrationPointsTable::refresh()
{
    PointsTable next = buildPointsTable(localizations, analysis, inputIndex, preferences, sensitivityUnit);
    // Compared before the move below overwrites the old table. The test for header cells forces
    // the first build: with no rows before and none now, the counts would be equal and the header
    // would never appear.
    const bool sameShape = next.rows.size() == table.rows.size() && !headerCells.empty();
    table = std::move(next);
    if (!sameShape) {
        rebuild();
        return;
    }
    for (std::size_t c = 0; c < headerCells.size(); ++c)
        headerCells[c]->setText(toQString(table.header[c]));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const PointsTableRow& row = table.rows[r];
        rowCells[r][0]->setText(toQString(row.frequency));
        // Set on every refresh, not just for the tracked row, so that the mark also leaves a row
        // once its reading ends. The frequency cell alone carries it.
        rowCells[r][0]->setStyleSheet(row.tracked ? trackedStyle : cellStyle);
        rowCells[r][1]->setText(toQString(row.reference));
        rowCells[r][2]->setText(toQString(row.measured));
        sensitivityButtons[r]->setText(toQString(row.sensitivity));
    }
}

// Deleting a widget also takes it out of the grid. The vectors are cleared before they are filled
// again, since refresh() uses their positions as columns and rows.
void CalibrationPointsTable::rebuild()
{
    for (QLabel* cell : headerCells)
        delete cell;
    for (auto& cells : rowCells)
        for (QLabel* cell : cells)
            delete cell;
    for (QPushButton* button : sensitivityButtons)
        delete button;
    headerCells.clear();
    rowCells.clear();
    sensitivityButtons.clear();
    for (std::size_t c = 0; c < table.header.size(); ++c) {
        QLabel* cell = makeCell(this);
        cell->setText(toQString(table.header[c]));
        grid->addWidget(cell, 0, static_cast<int>(c));
        headerCells.push_back(cell);
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const PointsTableRow& row = table.rows[r];
        std::vector<QLabel*> cells;
        // The cells already made give the column: 0, 1 and 2. Grid row 0 is the header, so table
        // row r stands in grid row r + 1.
        for (const std::string* text : {&row.frequency, &row.reference, &row.measured}) {
            QLabel* cell = makeCell(this);
            cell->setText(toQString(*text));
            grid->addWidget(cell, static_cast<int>(r) + 1, static_cast<int>(cells.size()));
            cells.push_back(cell);
        }
        cells[0]->setStyleSheet(row.tracked ? trackedStyle : cellStyle);
        rowCells.push_back(cells);
        auto* button = new QPushButton(toQString(row.sensitivity), this);
        button->setObjectName(QStringLiteral("pointSensitivity"));
        button->setFlat(true);
        button->setStyleSheet(cellStyle + QStringLiteral(" color: rgb(33, 150, 243);"));
        // The row number is captured by value and stays right for the button's life, because a
        // change in the number of rows replaces all buttons.
        connect(button, &QPushButton::clicked, this, [this, r] { tapPoint(r); });
        grid->addWidget(button, static_cast<int>(r) + 1, 3);
        sensitivityButtons.push_back(button);
    }
}

// The bounds test matters for direct calls with any position; an empty callback makes taps do
// nothing.
void CalibrationPointsTable::tapPoint(std::size_t itemIndex)
{
    if (onPointTap && itemIndex < table.rows.size())
        onPointTap(inputIndex, itemIndex);
}

} // namespace sonvarex::ui

#include "moc_CalibrationPointsTable.cpp"
