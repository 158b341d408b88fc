#pragma once
// The rows that the value panel shows under the chart of an analysis page: a label and a function from one
// input's processing chain to a value text, and for cursor rows the removal of the cursor. Building a list
// also places every cursor on the analysis grid (band centre or FFT line) and writes that place back.
// No widgets.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/ProcessingChain.h"
#include "model/AnalysisSettings.h"
#include "model/AppLocalizations.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

// The value of one row for one input, as the panel shows it.
struct ValueCell {
    std::string text;
    std::string unit;
    int inputIndex = -1; // position of the chain among the analysis's chains; selects the colour
    bool operator==(const ValueCell&) const = default;
};

struct ValueItem {
    std::string label;
    std::function<ValueLabel(const ProcessingChain& chain)> valueFunction;
    // Cursor rows only: deletes the row's cursor from the settings through the source's editSettings.
    std::function<void()> removeFunction;
    std::vector<ValueCell> cells; // filled by the panel
};

using ValueList = std::vector<ValueItem>;

// A change a row makes to the settings (a cursor's removal).
using SettingsChange = std::function<void(AnalysisSettings&)>;

// What the builders work with: the page's texts and preferences, the shared settings (whose cursors they
// place), and what runs a cursor row's removal: the page makes it on a candidate of the settings, saves it and
// rebuilds the list, so that a removal that cannot be saved leaves the cursor where it was.
struct ValueListSource {
    const AppLocalizations& localizations;
    const PreferencesStore& preferences;
    AnalysisSettings& settings;
    std::function<void(const SettingsChange&)> editSettings;
};

// Position of the centre nearest to x, the first of equally near ones; -1 when none lies within 100000 Hz.
// Places a cursor on the enabled bands.
int nearestBandIndex(const std::vector<double>& centres, double x);
// Position of the band of a result that holds x: the nearest centre within a sixth of an octave (half the
// spacing of third-octave bands; a band's nominal and exact frequencies lie far closer); -1 when the result
// holds no such band. Reads a cursor's value.
int heldBandIndex(const std::vector<double>& centres, double x);
// The FFT line spacing of the first chain (its rate over its lines); 1 without chains or without lines.
double fftBinWidth(const ChainList& chains);
// "--" while not valid; else the value as the charts write numbers, at the preferences' digits (their default
// digits without preferences).
std::string meterValueText(bool valid, double value, const PreferencesStore* preferences);
// The same for a level in dB: "--" while not valid, else the level as a plain decimal (levelNumber).
std::string meterLevelText(bool valid, double level, const PreferencesStore* preferences);

ValueList buildFftValueList(const ValueListSource& source, const ChainList& chains);
ValueList buildCpbValueList(const ValueListSource& source);

} // namespace sonvarex::ui
