#pragma once
// The display labels of enumeration values, in English and Chinese; plain functions of the value.

#include <string>

#include "model/AppLocalizations.h"
#include "model/Enumerations.h"

namespace sonvarex {

std::string analysisValueLabel(const AppLocalizations& l, AnalysisValueType value);
// The unit of a weighted level, the same in every language: "dB" for N, "dB(A)" ... "dB(D)".
std::string weightedLevelUnit(AcousticWeightingMode weighting);
std::string calculusLabel(const AppLocalizations& l, CalculusType value);
std::string averageModeLabel(const AppLocalizations& l, AverageMode value);
std::string windowTypeLabel(const AppLocalizations& l, WindowType value);
std::string transferAverageModeLabel(const AppLocalizations& l, TransferAverageMode value);
std::string transferFormLabel(const AppLocalizations& l, TransferForm value);
// The reason a hit of an impact test is not taken, as told on the hit.
std::string transferExcitationLabel(const AppLocalizations& l, TransferExcitation value);
std::string hitProblemLabel(const AppLocalizations& l, HitProblem value);
std::string spectrumUnitLabel(const AppLocalizations& l, SpectrumUnit value);
std::string spectrumTypeLabel(const AppLocalizations& l, SpectrumType value);
std::string cpbAverageModeLabel(const AppLocalizations& l, CPBAverageMode value);
std::string axisModeLabel(const AppLocalizations& l, AxisMode value);
std::string slopeTypeLabel(const AppLocalizations& l, SlopeType value);
std::string recordStartConditionLabel(const AppLocalizations& l, RecordStartConditionType value);
std::string recordStopConditionLabel(const AppLocalizations& l, RecordStopConditionType value);
std::string recordStateLabel(const AppLocalizations& l, RecordState value);
std::string transducerMeasureLabel(const AppLocalizations& l, TransducerMeasureType value);
std::string transducerInputModeLabel(const AppLocalizations& l, TransducerInputMode value);
// "Loading..." followed by " done/total" once a file is done; the other states alone.
std::string wavsLoadStatusLabel(const AppLocalizations& l, WavsLoadStatus value, int done, int total);

// The same in both languages.
std::string sampleBitsLabel(SampleFormat format);       // "8bits" ... "32bits"
std::string sampleFormatChoiceLabel(SampleFormat format); // "16 bits"; PCM8 is never offered
std::string highPassLabel(HighPassFilter value);          // "5.3 Hz"; none is never offered ("")
std::string cpbModeLabel(CPBMode value);                  // "1/1", "1/3"
std::string weightingLabel(AcousticWeightingMode value);  // N reads "Z"
std::string transferEstimatorLabel(TransferEstimator value); // "H1", "H2"

// The standard's symbol of a sound level meter's readout in the weighting, the same in every language: "LAF",
// "LZSmax", "LBeq"; "LCpeak" whatever the weighting. The elapsed time has a label of each language.
std::string soundLevelReadoutLabel(const AppLocalizations& l, SoundLevelReadout value,
                                   AcousticWeightingMode weighting);
// A survey interval with the unit symbols the texts keep in every language: "1 s", "1 min", "5 min", "1 h".
std::string surveyIntervalText(int seconds);
// The survey's rows: "LAeq,1 min" for the interval's level, "LAE" for the run's exposure level, the same in every
// language; the statistical levels' switch has a label of each language, each of their rows "L10" (levelLabel).
std::string surveyReadoutLabel(const AppLocalizations& l, SurveyReadout value, AcousticWeightingMode weighting,
                               int intervalSeconds);
// "L10": the level exceeded 10 % of the time.
std::string percentileLevelLabel(int percent);

} // namespace sonvarex
