/*
 * Turns the current preferences and analysis settings into a list of rows, each pairing what is
 * displayed with a closure that writes an answer back. The list is built afresh for each query and
 * each edit, so no copy of it can go stale here. A setter looks its row up by id, checks the
 * answer against that fresh row and then runs the closure. Some closures also repair dependent
 * settings: a new default rate can change the FFT rate and the calculus, and a new band mode can
 * change the band range. A position is an index into the choices as they stand at the call, so
 * callers should read the entries again after an edit.
 */
#include "screens/options/OptionsPageState.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

#include "forms/ValueUnitDialog.h"
#include "model/EnumerationLabels.h"
#include "model/Enumerations.h"
#include "model/NumberText.h"
#include "model/TextUtilities.h"
#include "model/UnitRegistry.h"

namespace sonvarex::ui {

namespace {

// Own texts of values shown without a display name.
std::string ownText(int value) { return std::to_string(value); }
// Uses the same formatter as decimalNumber, so choice rows and number rows write decimals alike.
std::string ownText(double value) { return realText(value); }
std::string ownText(const std::string& value) { return value; }
std::string ownText(bool value) { return value ? "true" : "false"; }
// Gives enum rows a text to fall back on when the stored value has no display name among the
// choices.
template <class E>
    requires std::is_enum_v<E>
std::string ownText(E value)
{
    return enumText(value);
}

// Exact equality, for doubles too: a span or an interval is marked when it equals the stored value
// bit for bit in value, with no tolerance.
template <class T>
bool sameValue(const T& a, const T& b)
{
    return a == b;
}

// Triggers are compared by content, not by address, so an equal trigger held in another object
// still counts as the current one. A null pointer equals nothing, not even another null, so an
// unset trigger marks no choice.
bool sameValue(const TriggerPtr& a, const TriggerPtr& b)
{
    return a && b && *a == *b;
}

// Keeps one name per value in the same order, which choiceWith relies on because it pairs names
// and choices by index.
template <class T, class Label>
std::vector<std::string> namesOf(const std::vector<T>& values, Label label)
{
    std::vector<std::string> names;
    for (const T& value : values)
        names.push_back(label(value));
    return names;
}

// The -1 for an absent label sorts before each real position; orderCpbRange and fitCpbRangeToMode
// both build on that.
int positionOf(const std::vector<std::string>& labels, const std::string& label)
{
    const auto found = std::find(labels.begin(), labels.end(), label);
    return found == labels.end() ? -1 : static_cast<int>(found - labels.begin());
}

// Decibel-like units are left out by the linear flag. A quantity the registry does not know gives
// an empty list, and the row then has no choices, so choose refuses any position for it.
std::vector<std::string> linearUnitNames(std::string_view quantity)
{
    std::vector<std::string> names;
    if (const auto units = unitsOf(unitRegistry(), quantity)) {
        for (const UnitDef& unit : *units) {
            if (unit.linear)
                names.push_back(unit.name);
        }
    }
    return names;
}

} // namespace

namespace detail {

// At most one of the four closures is set, the one that fits the entry's kind; a section header
// has none. The setters of OptionsPageState test for the empty closures to refuse an id of another
// kind, so a new sort of row must leave the closures it does not serve unset.
struct OptionRow {
    OptionEntry entry;
    std::function<void(int position)> choose;
    std::function<void(const NumberInputValue& value)> number;
    std::function<void(bool state)> toggle;
    std::function<void(const LevelReference& reference)> reference;
};

} // namespace detail

namespace {

using Row = detail::OptionRow;

// Collects rows in the order of the calls, which becomes the order on the page. The display half
// is filled from the values at the time of the call, while the store closures run later, after the
// list itself is gone.
class RowList {
public:
    explicit RowList(const AppLocalizations& localizations) : l(localizations) {}

    std::string text(std::string_view english, std::string_view chinese) const
    {
        return std::string(localized(l, english, chinese));
    }

    // The id stays value-initialized, and value 0 is sampleFrequency, so a header cannot be told
    // from that row by its id. Lookups have to test the kind as well.
    void header(std::string heading)
    {
        Row row;
        row.entry.kind = OptionEntryKind::sectionHeader;
        row.entry.label = std::move(heading);
        rows.push_back(std::move(row));
    }

    // names, when not empty, holds one display name per choice.
    template <class T>
    void choice(OptionRowId id, std::string label, const T& current, std::vector<T> choices,
                std::vector<std::string> names, std::function<void(const T&)> store, std::string hint = {})
    {
        // Rows whose own text comes from one of the ownText overloads go this way; a type without
        // an overload, such as a trigger pointer, calls choiceWith with its own text function.
        choiceWith<T>(id, std::move(label), current, std::move(choices), std::move(names),
                      [](const T& value) { return ownText(value); }, std::move(store), std::move(hint));
    }

    // textOf gives the own text of the current value when no display name stands for it.
    template <class T>
    void choiceWith(OptionRowId id, std::string label, const T& current, std::vector<T> choices,
                    std::vector<std::string> names, const std::function<std::string(const T&)>& textOf,
                    std::function<void(const T&)> store, std::string hint = {})
    {
        Row row;
        row.entry.kind = OptionEntryKind::choiceRow;
        row.entry.id = id;
        row.entry.label = std::move(label);
        row.entry.hint = std::move(hint);
        // Each equal choice gets a mark, but the first one alone decides the value text. The two
        // can differ when the same value is listed twice, as may happen with triggers.
        std::optional<std::size_t> firstEqual;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            // For a row of bool, choices[i] yields a proxy object; the const reference then binds
            // to a temporary bool that lives to the end of the iteration.
            const T& value = choices[i];
            const bool equal = sameValue(value, current);
            if (equal && !firstEqual)
                firstEqual = i;
            row.entry.marked.push_back(equal);
            // An empty names list is allowed and makes each choice show its own text, as the rate
            // and line count rows do.
            row.entry.choiceTexts.push_back(i < names.size() ? names[i] : textOf(value));
        }
        // A stored value that is not among the choices is still shown. With a line count of 3000,
        // for instance, no choice is equal, firstEqual stays empty and the row reads "3000" with
        // nothing marked.
        row.entry.valueText = firstEqual && *firstEqual < names.size() ? names[*firstEqual] : textOf(current);
        // The closure takes over the list of choices, so a position means the same value as the
        // text at that index. This move has to come after the loop above, which still reads the
        // list. An out-of-range position would throw in at(), which is why
        // OptionsPageState::choose checks it first.
        row.choose = [choices = std::move(choices), store = std::move(store)](int position) {
            store(choices.at(static_cast<std::size_t>(position)));
        };
        rows.push_back(std::move(row));
    }

    // The bounds apply to what is typed in; the stored value is shown as it is, even when it lies
    // outside them.
    void integerNumber(OptionRowId id, std::string label, int value, int minimum, int maximum,
                       std::function<void(int)> store)
    {
        Row row = numberRow(id, std::move(label), NumberInputSpec{true, false, minimum, maximum});
        row.entry.valueText = std::to_string(value);
        row.number = [store = std::move(store)](const NumberInputValue& number) {
            if (const auto* integer = std::get_if<std::int64_t>(&number))
                store(static_cast<int>(*integer)); // clamped to the int bounds of the row
        };
        rows.push_back(std::move(row));
    }

    // Differs from integerNumber in the flags of the spec and in the alternative it reads from the
    // answer. The flags and the get_if type belong together: an answer in the other alternative
    // stores nothing.
    void decimalNumber(OptionRowId id, std::string label, double value, double minimum, double maximum,
                       std::function<void(double)> store)
    {
        Row row = numberRow(id, std::move(label), NumberInputSpec{false, true, minimum, maximum});
        row.entry.valueText = realText(value);
        row.number = [store = std::move(store)](const NumberInputValue& number) {
            // -0.0 compares equal to 0.0, so the test catches both and stores the positive zero.
            if (const auto* decimal = std::get_if<double>(&number))
                store(*decimal == 0.0 ? 0.0 : *decimal); // "-0" would show as -0.0
        };
        rows.push_back(std::move(row));
    }

    void toggle(OptionRowId id, std::string label, bool state, std::function<void(bool)> store)
    {
        Row row;
        row.entry.kind = OptionEntryKind::switchRow;
        row.entry.id = id;
        row.entry.label = std::move(label);
        row.entry.switchState = state;
        row.toggle = std::move(store);
        rows.push_back(std::move(row));
    }

    // The switch starts from isValueShown and writes a single flag in the map of its group: FFT
    // goes to fftValues, any other group to cpbValues.
    void valueSwitch(OptionRowId id, AnalysisSettings& settings, AnalyzerGroupType group, AnalysisValueType value)
    {
        toggle(id, analysisValueLabel(l, value), isValueShown(settings, group, value),
               [&settings, group, value](bool state) {
                   (group == AnalyzerGroupType::FFT ? settings.fftValues : settings.cpbValues)[value] = state;
               });
    }

    // The label is made from the current weighting, so these rows are renamed at the next build
    // after the Acoustic Weighting row has changed.
    void readoutSwitch(OptionRowId id, AnalysisSettings& settings, SoundLevelReadout readout)
    {
        toggle(id, soundLevelReadoutLabel(l, readout, settings.cpbWeight), isReadoutShown(settings, readout),
               [&settings, readout](bool state) { settings.slmValues[readout] = state; });
    }

    // Here the label depends on the survey interval as well as the weighting.
    void readoutSwitch(OptionRowId id, AnalysisSettings& settings, SurveyReadout readout)
    {
        toggle(id, surveyReadoutLabel(l, readout, settings.cpbWeight, settings.slmInterval),
               isReadoutShown(settings, readout),
               [&settings, readout](bool state) { settings.slmSurveyValues[readout] = state; });
    }

    // The entry carries a copy of the reference for the dialog to start from, while the closure
    // writes to the stored one. Nothing changes until setLevelReference runs the closure, and
    // stored must be a member of an object that outlives the row.
    void levelReference(OptionRowId id, std::string label, LevelReference& stored, std::string quantity)
    {
        Row row;
        row.entry.kind = OptionEntryKind::levelReferenceRow;
        row.entry.id = id;
        row.entry.label = std::move(label);
        row.entry.valueText = valueWithUnit(stored);
        row.entry.reference = stored;
        row.entry.quantity = std::move(quantity);
        row.reference = [&stored](const LevelReference& reference) { stored = reference; };
        rows.push_back(std::move(row));
    }

    void unitShown(OptionRowId id, std::string label, std::string& stored, std::string_view quantity)
    {
        // Decibels of signed samples are no numbers, so only linear units can be shown.
        choice<std::string>(id, std::move(label), stored, linearUnitNames(quantity), {},
                            [&stored](const std::string& unit) { stored = unit; });
    }

    std::vector<Row> rows;

private:
    // Fills the part both kinds of number row share; the caller adds the value text and the
    // closure before pushing the row.
    Row numberRow(OptionRowId id, std::string label, NumberInputSpec spec) const
    {
        Row row;
        row.entry.kind = OptionEntryKind::numberRow;
        row.entry.id = id;
        row.entry.label = std::move(label);
        row.entry.numberSpec = spec;
        return row;
    }

    const AppLocalizations& l;
};

} // namespace

std::string resampleHint(const AppLocalizations& localizations, int defaultRate)
{
    if (isIntegralRate(defaultRate))
        return {};
    return std::string(localized(localizations, "Doesn't support resample and integral.", "不支持变采样率和积分"));
}

// The ladder must hold at least one rate, because its front is read without a check.
void pickFftRate(AnalysisSettings& settings, int defaultRate)
{
    const auto ladder = sampleRateLadder(defaultRate);
    if (std::find(ladder.begin(), ladder.end(), settings.freq) == ladder.end())
        settings.freq = ladder.front();
}

// The integration test uses the new default rate, not freq. Differentiation and none are left
// alone at any rate.
void resetCalculusIfUnsupported(AnalysisSettings& settings, int defaultRate)
{
    pickFftRate(settings, defaultRate);
    const bool integrates = settings.calcu == CalculusType::integral || settings.calcu == CalculusType::doubleintegral;
    if (integrates && !isIntegralRate(defaultRate))
        settings.calcu = CalculusType::none;
}

// The span itself is not stored, just the rate derived from it. Rounding matters because the
// product is a floating-point number: 51199.99 becomes 51200, where a plain cast to int would give
// 51199.
void setRateFromSpan(PreferencesStore& preferences, AnalysisSettings& settings, double span)
{
    const int rate = static_cast<int>(std::lround(lengthOfLines(span)));
    preferences.defSampleFreq = rate;
    resetCalculusIfUnsupported(settings, rate);
}

// The empty kind is tested before the cast, so it gets its fixed text whatever its class. After
// that, slope triggers show their own display name and all others share the "Free Run" name.
std::string triggerChoiceLabel(const AppLocalizations& localizations, const Trigger& trigger)
{
    if (trigger.kind() == TriggerType::none)
        return "Never used empty trigger";
    if (const auto* slope = dynamic_cast<const SlopeTrigger*>(&trigger))
        return triggerDisplayName(*slope);
    return std::string(localized(localizations, "Free Run", "自由运行"));
}

// Compares positions in the band list rather than the labels, which are strings: as text "1000"
// sorts before "200". A label missing from the list counts as -1, so a missing end with a known
// start would swap too; fitCpbRangeToMode replaces missing labels before it calls this.
void orderCpbRange(AnalysisSettings& settings)
{
    const auto labels = selectableBandLabels(settings);
    if (positionOf(labels, settings.cpbEnd) < positionOf(labels, settings.cpbStart))
        std::swap(settings.cpbStart, settings.cpbEnd);
}

void fitCpbRangeToMode(AnalysisSettings& settings)
{
    const auto labels = selectableBandLabels(settings);
    // Without bands there is no first or last label to take, so the range stays as it was.
    if (labels.empty())
        return;
    if (positionOf(labels, settings.cpbStart) < 0)
        settings.cpbStart = labels.front();
    if (positionOf(labels, settings.cpbEnd) < 0)
        settings.cpbEnd = labels.back();
    // The replacements cannot reverse the range, since they take the first label for the start and
    // the last for the end. This call puts right two labels that were both known but stood in the
    // wrong order.
    orderCpbRange(settings);
}

// Keeps references to all three arguments and copies none, so they must outlive this object.
OptionsPageState::OptionsPageState(PreferencesStore& preferences, AnalysisSettings& settings,
                                   const AppLocalizations& localizations)
    : preferences(preferences), settings(settings), localizations_(localizations)
{
}

// The method is const, yet the rows can edit: a const member function does not make the objects
// behind its reference members const. The order of the calls below is the page order and should
// follow OptionRowId.
std::vector<detail::OptionRow> OptionsPageState::rows() const
{
    const AppLocalizations& l = localizations_;
    // The store closures outlive this call, so the only things they may capture by reference are p
    // and s, which name the long-lived objects. Name and text functions run while the list is
    // being built and may use l, list or autoText.
    PreferencesStore& p = preferences;
    AnalysisSettings& s = settings;
    RowList list(l);
    auto text = [&list](std::string_view english, std::string_view chinese) { return list.text(english, chinese); };
    const std::string autoText = text("Auto", "自动");

    list.header(text("Sample Setup", "采集设置"));
    const std::vector<int> rates(supportedSampleRates.begin(), supportedSampleRates.end());
    // The store writes the new rate first and then adjusts the FFT rate and calculus to it. The
    // hint belongs to the rate at build time, so it appears or vanishes at the next build.
    list.choice<int>(OptionRowId::sampleFrequency, text("Sample Frequency (Hz)", "采样率 (Hz)"), p.defSampleFreq,
                     rates, {},
                     [&p, &s](const int& rate) {
                         p.defSampleFreq = rate;
                         resetCalculusIfUnsupported(s, rate);
                     },
                     resampleHint(l, p.defSampleFreq));
    // A second view of the default rate above: the span shown is computed from it, and choosing a
    // span sets the rate, so either row changes both.
    list.choice<double>(OptionRowId::span, text("Span (Hz)", "频宽 (Hz)"), linesOfLength(p.defSampleFreq), spanChoices(), {},
                        [&p, &s](const double& span) { setRateFromSpan(p, s, span); });
    const std::vector<SampleFormat> formats{SampleFormat::PCM16, SampleFormat::PCM24, SampleFormat::PCM32};
    list.choice<SampleFormat>(OptionRowId::sampleFormat, text("Sample Format", "数据格式"), p.defSampleFormat, formats,
                              namesOf(formats, sampleFormatChoiceLabel),
                              [&p](const SampleFormat& format) { p.defSampleFormat = format; });

    list.header(text("General", "通用"));
    // Goes through setDigits, unlike the neighbouring preferences, which are assigned directly.
    list.integerNumber(OptionRowId::effectDigits, text("Effect Digits", "有效数字"), p.digits, minDigits, maxDigits,
                       [&p](int digits) { p.setDigits(digits); });
    list.toggle(OptionRowId::showChannelsSeparately, text("Show Channels Separately", "独立显示各通道"),
                p.showChsSeparately, [&p](bool on) { p.showChsSeparately = on; });
    list.toggle(OptionRowId::wakelock,
                text("Prevent the screen from turning off while analyzing.", "在分析时阻止息屏"), p.wakelock,
                [&p](bool on) { p.wakelock = on; });
    list.toggle(OptionRowId::showValuesSmall, text("Show values in brief mode", "以简单模式显示数值"),
                p.showValuesSmall, [&p](bool on) { p.showValuesSmall = on; });

    list.header(text("Time Domain", "时域分析"));
    list.decimalNumber(OptionRowId::scopeLength, text("Scope Length", "示波器长度") + " (s)", s.scopeLen, 0.25, maxScopeLen,
                       [&s](double seconds) { s.scopeLen = seconds; });
    list.choice<double>(OptionRowId::updateInterval, text("Update Interval", "更新时间") + " (s)", s.calLen,
                        {0.25, 0.5, 1.0}, {}, [&s](const double& seconds) { s.calLen = seconds; });

    list.header("FFT");
    // A rate of 0 stands for "Auto" and takes position 0, so ladder rate i sits at position i + 1.
    // The ladder follows the default rate, and the same position can mean another rate once that
    // has changed.
    std::vector<int> fftRates{0};
    for (int rate : sampleRateLadder(p.defSampleFreq))
        fftRates.push_back(rate);
    list.choice<int>(OptionRowId::fftSampleFrequency, text("Sample Frequency (Hz)", "采样率 (Hz)"), s.freq, fftRates,
                     namesOf(fftRates, [&autoText](int rate) { return rate == 0 ? autoText : ownText(rate); }),
                     [&s](const int& rate) { s.freq = rate; });
    // Powers of two in falling order, from 2^19 at position 0 down to 2^10 at position 9.
    list.choice<int>(OptionRowId::lines, text("Lines", "线数"), s.lines,
                     {524288, 262144, 131072, 65536, 32768, 16384, 8192, 4096, 2048, 1024}, {},
                     [&s](const int& lines) { s.lines = lines; });
    // Taken from the enum itself, so a new window type appears here without an edit, whereas the
    // average modes below are listed by hand.
    const std::vector<WindowType> windows = enumValues<WindowType>();
    list.choice<WindowType>(OptionRowId::window, text("Window", "窗函数"), s.fftwin, windows,
                            namesOf(windows, [&l](WindowType w) { return windowTypeLabel(l, w); }),
                            [&s](const WindowType& window) { s.fftwin = window; });
    const std::vector<AverageMode> averages{AverageMode::Linear, AverageMode::Exp, AverageMode::PeakHold};
    list.choice<AverageMode>(OptionRowId::averageMode, text("Average Mode", "平均模式"), s.avgMode, averages,
                             namesOf(averages, [&l](AverageMode m) { return averageModeLabel(l, m); }),
                             [&s](const AverageMode& mode) { s.avgMode = mode; });
    list.integerNumber(OptionRowId::averageNumber, text("Average Number", "平均数"), s.avgNum, 1, 100000,
                       [&s](int number) { s.avgNum = number; });
    const std::vector<SpectrumType> spectra{SpectrumType::fourier, SpectrumType::autoSpectrum};
    list.choice<SpectrumType>(OptionRowId::spectrumFunction, text("Spectrum Function", "谱函数"), s.fftSpec, spectra,
                              namesOf(spectra, [&l](SpectrumType t) { return spectrumTypeLabel(l, t); }),
                              [&s](const SpectrumType& type) { s.fftSpec = type; });
    const std::vector<SpectrumUnit> fftUnits{SpectrumUnit::power, SpectrumUnit::rms,   SpectrumUnit::amplitude,
                                             SpectrumUnit::psd,   SpectrumUnit::rmssd, SpectrumUnit::esd};
    list.choice<SpectrumUnit>(OptionRowId::spectrumUnit, text("Spectrum Unit", "谱单位"), s.fftSpecUnit, fftUnits,
                              namesOf(fftUnits, [&l](SpectrumUnit u) { return spectrumUnitLabel(l, u); }),
                              [&s](const SpectrumUnit& unit) { s.fftSpecUnit = unit; });
    // The integrations are appended last, so none, doubleDiff and diff keep positions 0 to 2
    // whether or not the rate allows integrating.
    std::vector<CalculusType> calculi{CalculusType::none, CalculusType::doubleDiff, CalculusType::diff};
    if (isIntegralRate(s.freq)) {
        calculi.push_back(CalculusType::integral);
        calculi.push_back(CalculusType::doubleintegral);
    }
    list.choice<CalculusType>(OptionRowId::calculus, text("Calculus", "微积分"), s.calcu, calculi,
                              namesOf(calculi, [&l](CalculusType c) { return calculusLabel(l, c); }),
                              [&s](const CalculusType& calculus) { s.calcu = calculus; });
    const std::vector<HighPassFilter> highPasses{HighPassFilter::fiveDot3Hz, HighPassFilter::tenHz,
                                                 HighPassFilter::twentyHz, HighPassFilter::fiftyHz};
    list.choice<HighPassFilter>(OptionRowId::highPassForIntegral, text("High Pass for Integral", "积分高通滤波"),
                                s.fftCalHp, highPasses, namesOf(highPasses, highPassLabel),
                                [&s](const HighPassFilter& filter) { s.fftCalHp = filter; });
    // Works on a copy, so joining the lists leaves the settings untouched. Built-in triggers come
    // first: with two of them, position 3 is the second trigger of the other list.
    std::vector<TriggerPtr> triggers = s.triggers.builtIn;
    triggers.insert(triggers.end(), s.triggers.triggers.begin(), s.triggers.triggers.end());
    const auto triggerName = [&l](const TriggerPtr& t) { return t ? triggerChoiceLabel(l, *t) : std::string(); };
    // triggerName serves twice, for the names of the choices and for the current trigger when it
    // is in neither list. A null trigger reads as an empty text.
    list.choiceWith<TriggerPtr>(OptionRowId::trigger, text("Trigger", "触发"), s.trigger, triggers,
                                namesOf(triggers, triggerName), triggerName,
                                [&s](const TriggerPtr& trigger) { s.trigger = trigger; });
    list.valueSwitch(OptionRowId::fftVibrationLevel, s, AnalyzerGroupType::FFT, AnalysisValueType::VibrationLevel);
    list.valueSwitch(OptionRowId::fftRms, s, AnalyzerGroupType::FFT, AnalysisValueType::RMS);
    list.valueSwitch(OptionRowId::fftPeak, s, AnalyzerGroupType::FFT, AnalysisValueType::Peak);
    list.valueSwitch(OptionRowId::fftAverage, s, AnalyzerGroupType::FFT, AnalysisValueType::Average);
    list.valueSwitch(OptionRowId::fftMainFrequency, s, AnalyzerGroupType::FFT, AnalysisValueType::MainFrequency);
    list.valueSwitch(OptionRowId::fftMainAmplitude, s, AnalyzerGroupType::FFT, AnalysisValueType::MainAmplitude);
    // A choice between two names instead of a switch; position 0 stores false and position 1
    // stores true.
    list.choice<bool>(OptionRowId::peakShow, text("Peak Show", "波形峰值显示"), s.valuePeakPeak, {false, true},
                      {text("Peak", "波形峰值"), text("Peak-Peak", "波形峰峰值")},
                      [&s](const bool& peakPeak) { s.valuePeakPeak = peakPeak; });

    list.header(text("Acoustic", "声学分析"));
    const std::vector<CPBMode> modes{CPBMode::cpb11, CPBMode::cpb13};
    list.choice<CPBMode>(OptionRowId::cpbMode, text("CPB Mode", "CPB倍频程"), s.cpbMode, modes,
                         namesOf(modes, cpbModeLabel), [&s](const CPBMode& mode) {
                             // The mode has to be stored first, because fitCpbRangeToMode reads
                             // the selectable bands from the settings and would otherwise fit the
                             // range to the old mode.
                             s.cpbMode = mode;
                             fitCpbRangeToMode(s);
                         });
    // Both rows offer the full list of bands rather than cutting it at the other end of the range;
    // the stores put the two in order afterwards.
    const auto bandLabels = selectableBandLabels(s);
    list.choice<std::string>(OptionRowId::cpbStartFrequency, text("Start Frequency", "起始频率") + " (Hz)", s.cpbStart,
                             bandLabels, {}, [&s](const std::string& label) {
                                 // A start beyond the end is accepted and swapped. With a range of
                                 // 100 to 1000 and 2000 chosen as start, the stored range becomes
                                 // 1000 to 2000.
                                 s.cpbStart = label;
                                 orderCpbRange(s);
                             });
    list.choice<std::string>(OptionRowId::cpbEndFrequency, text("End Frequency", "终止频率") + " (Hz)", s.cpbEnd,
                             bandLabels, {}, [&s](const std::string& label) {
                                 // The mirror case: with the same range, choosing 50 as end gives
                                 // 50 to 100.
                                 s.cpbEnd = label;
                                 orderCpbRange(s);
                             });
    const std::vector<CPBAverageMode> cpbAverages{CPBAverageMode::Fast, CPBAverageMode::Slow};
    list.choice<CPBAverageMode>(OptionRowId::cpbAverageMode, text("Average Mode", "平均模式"), s.cpbAvg, cpbAverages,
                                namesOf(cpbAverages, [&l](CPBAverageMode m) { return cpbAverageModeLabel(l, m); }),
                                [&s](const CPBAverageMode& mode) { s.cpbAvg = mode; });
    const std::vector<SpectrumUnit> cpbUnits{SpectrumUnit::power, SpectrumUnit::rms, SpectrumUnit::amplitude};
    list.choice<SpectrumUnit>(OptionRowId::cpbSpectrumUnit, text("Spectrum Unit", "谱单位"), s.cpbSpec, cpbUnits,
                              namesOf(cpbUnits, [&l](SpectrumUnit u) { return spectrumUnitLabel(l, u); }),
                              [&s](const SpectrumUnit& unit) { s.cpbSpec = unit; });
    const std::vector<AcousticWeightingMode> weightings{AcousticWeightingMode::N, AcousticWeightingMode::A,
                                                        AcousticWeightingMode::B, AcousticWeightingMode::C,
                                                        AcousticWeightingMode::D};
    list.choice<AcousticWeightingMode>(OptionRowId::acousticWeighting, text("Acoustic Weighting", "声计权"),
                                       s.cpbWeight, weightings, namesOf(weightings, weightingLabel),
                                       [&s](const AcousticWeightingMode& weighting) { s.cpbWeight = weighting; });
    list.valueSwitch(OptionRowId::cpbOverallLevel, s, AnalyzerGroupType::CPB, AnalysisValueType::SoundLevel);
    // The order of the pairs is the order of the switches on the page.
    const std::pair<OptionRowId, SoundLevelReadout> readouts[] = {
        {OptionRowId::slmFastLevel, SoundLevelReadout::LF},
        {OptionRowId::slmSlowLevel, SoundLevelReadout::LS},
        {OptionRowId::slmFastMax, SoundLevelReadout::LFmax},
        {OptionRowId::slmSlowMax, SoundLevelReadout::LSmax},
        {OptionRowId::slmEquivalentLevel, SoundLevelReadout::Leq},
        {OptionRowId::slmPeakLevel, SoundLevelReadout::LCpeak},
        {OptionRowId::slmElapsedTime, SoundLevelReadout::elapsed},
    };
    // Stops the build when a readout is added to the enum without a switch here. It compares
    // counts, so each readout must be listed exactly once.
    static_assert(static_cast<int>(std::size(readouts)) == enumCount<SoundLevelReadout>(), "one switch per readout");
    for (const auto& [id, readout] : readouts)
        list.readoutSwitch(id, s, readout);
    const std::pair<OptionRowId, SurveyReadout> surveyReadouts[] = {
        {OptionRowId::slmIntervalLevel, SurveyReadout::intervalLeq},
        {OptionRowId::slmExposureLevel, SurveyReadout::LE},
        {OptionRowId::slmStatisticalLevels, SurveyReadout::LN},
    };
    static_assert(static_cast<int>(std::size(surveyReadouts)) == enumCount<SurveyReadout>(), "one switch per row");
    for (const auto& [id, readout] : surveyReadouts)
        list.readoutSwitch(id, s, readout);

    list.header(text("Calibration", "传感器校准"));
    list.decimalNumber(OptionRowId::stableTime, text("Stable Time", "稳定时间") + " (s)", s.calStableTime, 2, 1000,
                       [&s](double seconds) { s.calStableTime = seconds; });
    // The lower bound lies above zero, which puts a tolerance of exactly 0 outside the range.
    list.decimalNumber(OptionRowId::frequencyError, text("Frequency Error", "频率误差") + " (Hz)", s.calStableFreq,
                       0.0001, 100, [&s](double hertz) { s.calStableFreq = hertz; });
    // The range ends at 0, so negative values are the normal case here and an answer of -0.0 is
    // stored as 0.0.
    list.decimalNumber(OptionRowId::amplitudeError, text("Amplitude Error", "幅值误差") + " (dB)", s.calStableAmp,
                       -200, 0, [&s](double decibels) { s.calStableAmp = decibels; });

    list.header(text("Reference Values", "dB参考"));
    list.levelReference(OptionRowId::referenceAcceleration, text("Acceleration", "加速度"), p.levelRefs.acc,
                        "acceleration");
    list.levelReference(OptionRowId::referenceVelocity, text("Velocity", "速度"), p.levelRefs.vel, "velocity");
    list.levelReference(OptionRowId::referenceDisplacement, text("Displacement", "位移"), p.levelRefs.dis,
                        "displacement");
    list.levelReference(OptionRowId::referencePressure, text("Pressure", "压力"), p.levelRefs.pre, "pressure");

    list.header(text("Unit Shown", "显示单位"));
    // The last argument is the key for the unit registry, not a text for the user, so it must stay
    // untranslated.
    list.unitShown(OptionRowId::unitAcceleration, text("Acceleration", "加速度"), p.unitShown.acc, "acceleration");
    list.unitShown(OptionRowId::unitVelocity, text("Velocity", "速度"), p.unitShown.vel, "velocity");
    list.unitShown(OptionRowId::unitDisplacement, text("Displacement", "位移"), p.unitShown.dis, "displacement");
    list.unitShown(OptionRowId::unitForce, text("Force", "力"), p.unitShown.force, "force");
    list.unitShown(OptionRowId::unitPressure, text("Pressure", "压力"), p.unitShown.pre, "pressure");

    list.header(text("Record", "记录"));
    // The stored string is also the text shown, as the row has no display names.
    list.choice<std::string>(OptionRowId::recordExportFormat, text("Record export format", "记录导出格式"),
                             p.wavExportFormat, {"csv", "uff"}, {},
                             [&p](const std::string& format) { p.wavExportFormat = format; });
    // A member of a local object is not moved implicitly on return; without std::move each row
    // would be copied, closures and all.
    return std::move(list.rows);
}

// Builds the whole list for one row. The temporary list lives until the loop ends, so the match
// can be moved out of it.
std::optional<detail::OptionRow> OptionsPageState::row(OptionRowId id) const
{
    for (detail::OptionRow& row : rows()) {
        // Without the test of the kind, a search for sampleFrequency would stop at the first
        // section header, whose id has the same value, and choose would then refuse the row.
        if (row.entry.kind != OptionEntryKind::sectionHeader && row.entry.id == id)
            return std::move(row);
    }
    return std::nullopt;
}

// Hands out the display halves and drops the closures, so edits have to go through the setters
// below.
std::vector<OptionEntry> OptionsPageState::entries() const
{
    std::vector<OptionEntry> entries;
    for (detail::OptionRow& row : rows())
        entries.push_back(std::move(row.entry));
    return entries;
}

// An id without a row gives a default entry, whose kind is sectionHeader.
OptionEntry OptionsPageState::entry(OptionRowId id) const
{
    auto found = row(id);
    return found ? std::move(found->entry) : OptionEntry{};
}

// choiceTexts has one text per choice, so its size is the right bound for the closure's list.
// Choosing the value already stored still returns true.
bool OptionsPageState::choose(OptionRowId id, int position)
{
    const auto found = row(id);
    if (!found || !found->choose || position < 0
        || static_cast<std::size_t>(position) >= found->entry.choiceTexts.size())
        return false;
    // The closure may change settings shown by other rows, and found keeps the texts from before
    // the edit, so it is of no use for display afterwards.
    found->choose(position);
    return true;
}

bool OptionsPageState::enterNumber(OptionRowId id, const std::optional<std::string>& text)
{
    const auto found = row(id);
    if (!found || !found->number)
        return false;
    // Reading and bounds are left to applyNumberInput, with the spec the row was built with; no
    // value means nothing is stored.
    const auto value = applyNumberInput(text, found->entry.numberSpec);
    if (!value)
        return false;
    found->number(*value);
    return true;
}

// Stores the given state rather than inverting the current one, so repeating a call changes
// nothing more.
bool OptionsPageState::setSwitch(OptionRowId id, bool state)
{
    const auto found = row(id);
    if (!found || !found->toggle)
        return false;
    found->toggle(state);
    return true;
}

// An empty error text means the number is acceptable. Just the value v is checked here; the
// reference is then stored whole.
bool OptionsPageState::setLevelReference(OptionRowId id, const LevelReference& reference)
{
    const auto found = row(id);
    if (!found || !found->reference || !levelReferenceValueError(localizations_, reference.v).empty())
        return false;
    found->reference(reference);
    return true;
}

} // namespace sonvarex::ui
