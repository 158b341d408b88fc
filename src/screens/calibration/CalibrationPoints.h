#pragma once
// What the calibration points table and the start/stop toggle show, without widgets: the progress of the
// reading being timed, which point it is, the cells of the table, and why a point cannot be measured.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/analysis/CalibrationAnalysis.h"
#include "model/AppLocalizations.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

// 0 while the analysis does not calibrate or the input's tracker times nothing; else the share of the stable
// time that has passed, in whole seconds, at most 1.
double calibrationProgress(const CalibrationAnalysis& analysis, std::size_t inputIndex);
// Whether the input's tracker is timing a stable reading of that item while the analysis calibrates.
bool isTrackedItem(const CalibrationAnalysis& analysis, std::size_t inputIndex, std::size_t itemIndex);

struct PointsTableRow {
    std::string frequency;
    std::string reference;
    std::string measured;
    std::string sensitivity;
    bool tracked = false;
};

struct PointsTable {
    std::vector<std::string> header; // four cells, each a word, a line break and a unit in parentheses
    std::vector<PointsTableRow> rows;
};

// The table of one input: the header, then one row per item of the tracker's schedule copy (none without a
// tracker or a copy). Numbers in the preferences' format, or in the real text without preferences.
PointsTable buildPointsTable(const AppLocalizations& localizations, const CalibrationAnalysis& analysis,
                             std::size_t inputIndex, const PreferencesStore* preferences,
                             const std::string& sensitivityUnit);

// Why a run sampling at the rate cannot measure the point (calibrationMeasures), naming the rate set in Options
// when the rate is that one: raising it there is the remedy.
std::string unmeasurablePointText(const AppLocalizations& localizations, double point, int rate);

} // namespace sonvarex::ui
