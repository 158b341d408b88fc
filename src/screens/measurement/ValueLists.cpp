/*
 * Builds the lists of labelled rows for the FFT and the band analysis, where each row carries a
 * function that reads its value from a processing chain later. Building runs once over the
 * settings: it adds the rows that are switched on, then snaps every cursor to a line or band,
 * writes that back and adds a row for it. The row functions run after the builder has returned, so
 * they capture values and the preferences pointer, and the preferences must outlive the list. A
 * chain of another kind than the row expects yields "--" rather than an error.
 */
#include "screens/measurement/ValueLists.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "charts/ChartSeries.h"
#include "engine/analysis/Chains.h"
#include "engine/analysis/FftLineSpacing.h"
#include "model/BandTables.h"
#include "model/ElapsedTime.h"
#include "model/EnumerationLabels.h"

namespace sonvarex::ui {

namespace {

constexpr const char* noValue = "--";

// The frequency an FFT cursor stands at: the page's digits, and more while they would round it by more than a
// hundredth of the line spacing (1000.49 Hz on lines 1.46 Hz apart is not "1000").
std::string fftCursorLabel(const PreferencesStore& preferences, double x, double lineSpacing)
{
    std::string text = valueNumber(x, &preferences);
    // The allowed error is half of a hundredth of the spacing: 1.46 Hz gives 0.0073 Hz, so "1000"
    // for 1000.49 is off by 0.49 and gets more digits. A spacing of zero or a cursor that is not
    // finite skips the loop and keeps the first text.
    const double tolerance = std::fabs(lineSpacing) / 200.0;
    for (int digits = preferences.digits + 1; digits <= 12 && std::isfinite(x) && tolerance > 0.0; ++digits) {
        double shown = 0.0;
        // The chart notation reads back as the band labels do (a G .. n suffix scales the number).
        try {
            shown = parseBandFrequency(text);
        } catch (const std::invalid_argument&) {
            // Text that cannot be read back cannot be compared either, so the label stays as it
            // is.
            break;
        }
        if (std::fabs(shown - x) <= tolerance)
            break;
        text = formatNumber(x, digits);
    }
    return "@" + text + " Hz";
}

// The line of a frequency: x / w rounded half away from zero; none when it does not fit an int.
std::optional<std::int64_t> lineOf(double x, double w)
{
    const double k = std::round(x / w);
    if (!std::isfinite(k) || std::abs(k) > 1e15)
        return std::nullopt;
    return static_cast<std::int64_t>(k);
}

double lineWidth(const FftAnalyzer& fft)
{
    const double w = fftLineSpacing(fft);
    // The result is used as a divisor in lineOf, so a spacing of zero is replaced by 1.
    return w == 0.0 ? 1.0 : w;
}

// The removal of the cursor a row was built for: the cursor at the row's position when it still holds the
// placed x, else the first cursor with that x.
void removeCursor(std::vector<ChartCursor>& cursors, std::size_t position, double x)
{
    // The exact comparison works because x was copied from the cursor after it had been snapped.
    // Two cursors can snap to the same x, and then the position tells which one the row meant. If
    // the list has shifted, the search below takes over, and if no cursor has this x nothing is
    // removed.
    if (position < cursors.size() && cursors[position].x == x) {
        cursors.erase(cursors.begin() + static_cast<std::ptrdiff_t>(position));
        return;
    }
    for (auto it = cursors.begin(); it != cursors.end(); ++it) {
        if (it->x == x) {
            cursors.erase(it);
            return;
        }
    }
}

template <class Chain>
const Chain* as(const ProcessingChain& chain)
{
    return chainAs<Chain>(chain);
}

// Leaves removeFunction empty, which is what sets these rows apart from cursor rows.
ValueItem valueRow(std::string label, std::function<ValueLabel(const ProcessingChain&)> value)
{
    ValueItem item;
    item.label = std::move(label);
    item.valueFunction = std::move(value);
    return item;
}

ValueLabel missing(std::string unit = {})
{
    return {noValue, std::move(unit)};
}

// The main peak is read from the spectra: before the first one (or on a time record) it holds no value.
bool hasSpectrum(const FftAnalyzer& fft)
{
    // The unit test tells a spectrum from a time record, whose x axis is not in Hz.
    return fft.result && fft.result->xUnit == "Hz" && !fft.result->y.empty();
}

ValueLabel readoutValue(const IntegratingSoundLevelMeter& meter, SoundLevelReadout readout,
                        const PreferencesStore* preferences)
{
    const auto level = [&](double value) {
        return ValueLabel{meterLevelText(meter.valid, value, preferences), meter.label};
    };
    // Each level returns from within the switch; only the elapsed time breaks out of it, because
    // it depends on the frame count and not on meter.valid.
    switch (readout) {
    case SoundLevelReadout::LF:
        return level(meter.fastLevel);
    case SoundLevelReadout::LS:
        return level(meter.slowLevel);
    case SoundLevelReadout::LFmax:
        return level(meter.fastMax);
    case SoundLevelReadout::LSmax:
        return level(meter.slowMax);
    case SoundLevelReadout::Leq:
        return level(meter.equivalentLevel);
    case SoundLevelReadout::LCpeak:
        return {meterLevelText(meter.valid, meter.peakLevel, preferences), meter.peakLabel};
    case SoundLevelReadout::elapsed:
        break;
    }
    // The time counts on an input whose levels have no reference.
    if (meter.frames <= 0)
        return missing();
    // Seconds become whole milliseconds by truncation: 1.2345 s gives 1234 ms.
    return {formatElapsedTime(std::chrono::milliseconds(static_cast<std::int64_t>(meter.elapsed * 1000.0))), ""};
}

// A survey level of the meter's unit; "--" until the survey has one (NaN), or on a meter without levels.
ValueLabel surveyLevel(const IntegratingSoundLevelMeter& meter, double level, const PreferencesStore* preferences)
{
    return {meterLevelText(meter.valid && std::isfinite(level), level, preferences), meter.label};
}

// The survey's rows after the meter's: the last finished interval's Lxeq, the run's LxE and its statistical
// levels, one row for each of the settings' percentiles.
void addSurveyRows(ValueList& list, const AppLocalizations& l, const AnalysisSettings& settings,
                   const PreferencesStore* preferences)
{
    // Captures nothing, so the rows can hold their own copy. The label lambda below captures by
    // reference and may therefore be called only while the list is being built, never from inside
    // a row's function.
    const auto survey = [](const ProcessingChain& c) -> const IntegratingSoundLevelMeter* {
        const auto* chain = as<AcousticChain>(c);
        return chain ? &chain->levelMeter : nullptr;
    };
    const auto label = [&](SurveyReadout readout) {
        return surveyReadoutLabel(l, readout, settings.cpbWeight, settings.slmInterval);
    };
    if (isReadoutShown(settings, SurveyReadout::intervalLeq))
        list.push_back(valueRow(label(SurveyReadout::intervalLeq), [survey, preferences](const ProcessingChain& c) {
            const IntegratingSoundLevelMeter* meter = survey(c);
            if (!meter)
                return missing();
            const auto& intervals = meter->survey.intervals();
            // NaN stands for "no finished interval yet"; surveyLevel turns it into "--" but keeps
            // the meter's unit.
            const double level =
                intervals.empty() ? std::numeric_limits<double>::quiet_NaN() : intervals.back().equivalentLevel;
            return surveyLevel(*meter, level, preferences);
        }));
    if (isReadoutShown(settings, SurveyReadout::LE))
        list.push_back(valueRow(label(SurveyReadout::LE), [survey, preferences](const ProcessingChain& c) {
            const IntegratingSoundLevelMeter* meter = survey(c);
            return meter ? surveyLevel(*meter, meter->survey.exposureLevel(), preferences) : missing();
        }));
    if (!isReadoutShown(settings, SurveyReadout::LN))
        return;
    // The percentage is captured by value, and its place is looked up again on every read, since
    // the order in the run's list need not match that of the settings.
    for (const int percent : settings.slmPercentiles)
        list.push_back(valueRow(percentileLevelLabel(percent), [survey, percent, preferences](const ProcessingChain& c) {
            const IntegratingSoundLevelMeter* meter = survey(c);
            if (!meter)
                return missing();
            // The run's own percentiles: a run started before the settings changed may not read this one.
            const std::vector<int>& read = meter->survey.percentiles();
            const auto at = std::find(read.begin(), read.end(), percent);
            const double level = at == read.end() ? std::numeric_limits<double>::quiet_NaN()
                                                  : meter->survey.percentileLevel(static_cast<std::size_t>(at - read.begin()));
            return surveyLevel(*meter, level, preferences);
        }));
}

} // namespace

int heldBandIndex(const std::vector<double>& centres, double x)
{
    int position = -1;
    double best = 1.0 / 6.0; // octaves
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double distance = std::fabs(std::log2(centres[i] / x));
        if (distance < best) {
            best = distance;
            position = static_cast<int>(i);
        }
    }
    return position;
}

// Measures distance in Hz, unlike heldBandIndex, and the two can disagree between centres. With
// 1000 and 1250, x = 1120 is 120 and 130 Hz away and gives index 0, while in octaves 1250 is
// nearer. The builder therefore snaps a cursor with this function first, and later reads look up
// the snapped centre. An empty list gives -1.
int nearestBandIndex(const std::vector<double>& centres, double x)
{
    double best = 100000.0;
    int position = -1;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double distance = std::abs(centres[i] - x);
        if (distance < best) {
            best = distance;
            position = static_cast<int>(i);
        }
    }
    return position;
}

double fftBinWidth(const ChainList& chains)
{
    if (chains.empty())
        return 1.0;
    const auto* chain = as<VibrationChain>(*chains.front());
    if (!chain)
        return 1.0;
    return fftLineSpacing(chain->fft);
}

std::string meterValueText(bool valid, double value, const PreferencesStore* preferences)
{
    if (!valid)
        return noValue;
    return valueNumber(value, preferences);
}

std::string meterLevelText(bool valid, double level, const PreferencesStore* preferences)
{
    if (!valid)
        return noValue;
    return levelNumber(level, preferences);
}

// The order of the blocks is the order of the rows, with the cursors last. The settings are
// changed here even though only a list is returned: each cursor's x and index are overwritten.
ValueList buildFftValueList(const ValueListSource& source, const ChainList& chains)
{
    const AppLocalizations& l = source.localizations;
    AnalysisSettings& settings = source.settings;
    const PreferencesStore* preferences = &source.preferences;
    ValueList list;
    auto shown = [&](AnalysisValueType type) { return isValueShown(settings, AnalyzerGroupType::FFT, type); };

    if (shown(AnalysisValueType::VibrationLevel)) {
        list.push_back(valueRow(analysisValueLabel(l, AnalysisValueType::VibrationLevel), [](const ProcessingChain& c) {
                            const auto* chain = as<VibrationChain>(c);
                            if (!chain)
                                return missing("dB");
                            return ValueLabel{meterLevelText(chain->level.valid, chain->level.level,
                                                             chain->level.preferences),
                                              chain->level.label};
                        }));
    }
    if (shown(AnalysisValueType::RMS)) {
        list.push_back(valueRow(analysisValueLabel(l, AnalysisValueType::RMS), [](const ProcessingChain& c) {
                            const auto* chain = as<VibrationChain>(c);
                            if (!chain)
                                return missing();
                            return ValueLabel{meterValueText(chain->rms.valid, chain->rms.value,
                                                             chain->rms.preferences()),
                                              chain->rms.signal.unit};
                        }));
    }
    if (shown(AnalysisValueType::Peak)) {
        // The label is fixed when the list is built, whereas the number below follows the settings
        // that the peak meter holds.
        const std::string label = settings.valuePeakPeak ? std::string(localized(l, "Peak-Peak", "波形峰峰值"))
                                                         : std::string(localized(l, "Peak", "波形峰值"));
        list.push_back(valueRow(label, [](const ProcessingChain& c) {
                            const auto* chain = as<VibrationChain>(c);
                            if (!chain)
                                return missing();
                            const PeakMeter& peak = chain->peak;
                            if (!peak.valid)
                                return missing(peak.signal.unit);
                            // With a maximum of 3 and a minimum of -1 the span is 4: peak-peak
                            // shows 4, peak shows half of it, 2. An offset of the signal therefore
                            // does not enter the value.
                            const double span = peak.maximum - peak.minimum;
                            const double d = peak.settings().valuePeakPeak ? span : span / 2.0;
                            return ValueLabel{meterValueText(true, d, peak.preferences()), peak.signal.unit};
                        }));
    }
    if (shown(AnalysisValueType::Average)) {
        list.push_back(valueRow(analysisValueLabel(l, AnalysisValueType::Average), [](const ProcessingChain& c) {
                            const auto* chain = as<VibrationChain>(c);
                            if (!chain)
                                return missing();
                            return ValueLabel{meterValueText(chain->average.valid, chain->average.value,
                                                             chain->average.preferences()),
                                              chain->average.signal.unit};
                        }));
    }
    if (shown(AnalysisValueType::MainFrequency)) {
        list.push_back(valueRow(analysisValueLabel(l, AnalysisValueType::MainFrequency),
                        [preferences](const ProcessingChain& c) {
                            const auto* chain = as<VibrationChain>(c);
                            if (!chain || !hasSpectrum(chain->fft))
                                return missing("Hz");
                            return ValueLabel{valueNumber(chain->mainPeak.frequency, preferences), "Hz"};
                        }));
    }
    if (shown(AnalysisValueType::MainAmplitude)) {
        list.push_back(valueRow(analysisValueLabel(l, AnalysisValueType::MainAmplitude),
                        [preferences](const ProcessingChain& c) {
                            const auto* chain = as<VibrationChain>(c);
                            if (!chain)
                                return missing();
                            // Without a spectrum the amplitude still shows its unit, so only the
                            // number changes once a result arrives.
                            if (!hasSpectrum(chain->fft))
                                return missing(chain->mainPeak.amplitudeUnit);
                            return ValueLabel{valueNumber(chain->mainPeak.amplitude, preferences),
                                              chain->mainPeak.amplitudeUnit};
                        }));
    }

    // One spacing, that of the first chain, places all cursors, whatever the other chains use.
    const double w = chains.empty() ? 1.0 : fftBinWidth(chains);
    for (std::size_t position = 0; position < settings.fftCursors.size(); ++position) {
        ChartCursor& cursor = settings.fftCursors[position];
        if (w != 0.0) {
            if (const auto k = lineOf(cursor.x, w); k && *k >= std::numeric_limits<int>::min() &&
                                                       *k <= std::numeric_limits<int>::max()) {
                cursor.x = static_cast<double>(*k) * w;
                cursor.index = static_cast<int>(*k);
            }
        }
        // Read after the snapping, so that the label, the value and the removal all refer to the
        // stored place.
        const double x = cursor.x;
        ValueItem item;
        item.label = fftCursorLabel(*preferences, x, w);
        item.valueFunction = [x, preferences](const ProcessingChain& c) {
            const auto* chain = as<VibrationChain>(c);
            if (!chain)
                return missing();
            const FftAnalyzer& fft = chain->fft;
            const auto& result = fft.result;
            const auto k = lineOf(x, lineWidth(fft));
            // The line must lie below the result's line count and inside its values: a result of another
            // length than the one the cursor was placed on never reads past its end.
            if (!result || !k || *k < 0 || *k >= result->lines || *k >= static_cast<std::int64_t>(result->y.size()))
                return missing(fft.label);
            return ValueLabel{valueNumber(result->y[static_cast<std::size_t>(*k)], preferences), fft.label};
        };
        // Holds its own copy of the edit callback, so it does not depend on the source object
        // living on; with an empty callback it does nothing. The change passed on refers to this
        // closure's position and x, so it has to be applied before the row that owns them is
        // destroyed.
        item.removeFunction = [position, x, edit = source.editSettings] {
            if (edit)
                edit([&](AnalysisSettings& s) { removeCursor(s.fftCursors, position, x); });
        };
        list.push_back(std::move(item));
    }
    return list;
}

ValueList buildCpbValueList(const ValueListSource& source)
{
    const AppLocalizations& l = source.localizations;
    AnalysisSettings& settings = source.settings;
    const PreferencesStore* preferences = &source.preferences;
    ValueList list;
    if (isValueShown(settings, AnalyzerGroupType::CPB, AnalysisValueType::SoundLevel)) {
        list.push_back(valueRow(analysisValueLabel(l, AnalysisValueType::SoundLevel), [](const ProcessingChain& c) {
                            const auto* chain = as<AcousticChain>(c);
                            if (!chain)
                                return missing();
                            return ValueLabel{meterLevelText(chain->soundLevel.valid, chain->soundLevel.level,
                                                             chain->soundLevel.preferences),
                                              chain->soundLevel.label};
                        }));
    }
    // Rows follow the order of the enumeration, not an order kept in the settings.
    for (const SoundLevelReadout readout : enumValues<SoundLevelReadout>()) {
        if (isReadoutShown(settings, readout))
            list.push_back(valueRow(soundLevelReadoutLabel(l, readout, settings.cpbWeight),
                                    [readout, preferences](const ProcessingChain& c) {
                                        const auto* chain = as<AcousticChain>(c);
                                        return chain ? readoutValue(chain->levelMeter, readout, preferences)
                                                     : missing();
                                    }));
    }
    addSurveyRows(list, l, settings, preferences);
    // Only enabled bands can attract a cursor. With none enabled the index is -1, and the cursor
    // keeps its x and index but still gets a row.
    const std::vector<double> centres = enabledBandFrequencies(settings);
    for (std::size_t position = 0; position < settings.cpbCursors.size(); ++position) {
        ChartCursor& cursor = settings.cpbCursors[position];
        const int k = nearestBandIndex(centres, cursor.x);
        if (k >= 0) {
            cursor.x = centres[static_cast<std::size_t>(k)];
            cursor.index = k;
        }
        const double x = cursor.x;
        ValueItem item;
        // Named by its band's nominal frequency; the cursor keeps the exact one.
        item.label = "@" + valueNumber(nominalMidbandFrequency(x), preferences) + " Hz";
        item.valueFunction = [x, preferences](const ProcessingChain& c) {
            const auto* chain = as<AcousticChain>(c);
            if (!chain)
                return missing();
            const CpbAnalyzer& cpb = chain->cpb;
            const std::string unit = soundLevelUnit(cpb.signal.unit, cpb.settings.cpbWeight);
            // bandLevel is a callable that may be unset, so it is tested before it is used below
            // to turn the band's stored value into a level.
            if (!cpb.result || !cpb.bandLevel)
                return missing(unit);
            // Only the cursor's own band: a result that lacks it (a band above the rate's reach) has no value
            // for it, never its neighbour's.
            const int band = heldBandIndex(cpb.result->centres, x);
            // The index comes from the centres but is used on the values, which are a separate
            // list, so its length is checked as well.
            if (band < 0 || static_cast<std::size_t>(band) >= cpb.result->values.size())
                return missing(unit);
            return ValueLabel{levelNumber(cpb.bandLevel(cpb.result->values[static_cast<std::size_t>(band)]), preferences),
                              unit};
        };
        // Works as the removal of an FFT cursor does, on the list of band cursors.
        item.removeFunction = [position, x, edit = source.editSettings] {
            if (edit)
                edit([&](AnalysisSettings& s) { removeCursor(s.cpbCursors, position, x); });
        };
        list.push_back(std::move(item));
    }
    return list;
}

} // namespace sonvarex::ui
