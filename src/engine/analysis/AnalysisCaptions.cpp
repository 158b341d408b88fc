#include "engine/analysis/AnalysisCaptions.h"

#include <initializer_list>

#include "engine/analysis/LiveAnalysis.h"
#include "model/EnumerationLabels.h"
#include "model/SampleRates.h"

namespace sonvarex {

namespace {

std::string joinParts(std::initializer_list<std::string> parts)
{
    std::string text;
    bool first = true;
    for (const std::string& part : parts) {
        if (!first)
            text += ", ";
        text += part;
        first = false;
    }
    return text;
}

std::string rateText(int rate)
{
    return std::to_string(rate) + " Hz";
}

} // namespace

std::string fftCaption(const AppLocalizations& texts, int rate, SampleFormat format, const AnalysisSettings* settings)
{
    const int lines = settings ? static_cast<int>(linesOfLength(settings->lines)) : 0;
    std::string window;
    std::string averaging;
    if (settings) {
        window = windowTypeLabel(texts, settings->fftwin);
        averaging = averageModeLabel(texts, settings->avgMode) + ": " + std::to_string(settings->avgNum);
    }
    std::string caption =
        joinParts({rateText(rate), sampleBitsLabel(format), std::to_string(lines) + " lines", window, averaging});
    if (settings && settings->calcu != CalculusType::none)
        caption += ", " + calculusLabel(texts, settings->calcu);
    return caption;
}

std::string cpbCaption(const AppLocalizations& texts, int rate, SampleFormat format, const AnalysisSettings* settings)
{
    std::string unit;
    std::string weighting;
    if (settings) {
        unit = spectrumUnitLabel(texts, settings->cpbSpec);
        weighting = std::string(enumName(settings->cpbWeight));
    }
    return joinParts({rateText(rate), sampleBitsLabel(format), unit, weighting});
}

std::string fftCaption(const AppLocalizations& texts, const LiveAnalysis& analysis)
{
    return fftCaption(texts, analysis.analysisSampleRate(), analysis.format, &analysis.settings);
}

std::string cpbCaption(const AppLocalizations& texts, const LiveAnalysis& analysis)
{
    return cpbCaption(texts, analysis.analysisSampleRate(), analysis.format, &analysis.settings);
}

std::string linkUnitText(const TransducerLink& link)
{
    const std::string& input = link.transducer ? link.transducer->input : link.left;
    const std::string& measured = link.transducer ? link.transducer->measure : link.right;
    if (input.empty())
        return measured;
    return input + "/" + measured;
}

} // namespace sonvarex
