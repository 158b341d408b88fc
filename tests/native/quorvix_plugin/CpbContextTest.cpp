// Band (CPB) contexts through the library's entries: the band range and its centres, the values in every
// spectrum unit, band levels against IEC 61260-1 class 1, the frequency weightings against IEC 61672-1 and
// IEC 537, and the Fast and Slow time weightings. Tones are the fixtures: their band levels follow from their
// amplitudes and the standards' formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Indexes.h"
#include "support/WeightingCurves.h"
#include "quorvix_plugin.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

using quorvix::BandAveraging;
using quorvix::BandMode;
using quorvix::SpectrumUnit;
using quorvix::Weighting;

constexpr double pi = std::numbers::pi;
// Base-ten octave ratio of IEC 61260-1.
const double octaveRatio = std::pow(10.0, 0.3);

int bandsPerOctave(BandMode mode) { return mode == BandMode::octave ? 1 : 3; }
// Positions of "1k" and of "8" (the lowest band the settings offer) in the label lists.
int kiloIndex(BandMode mode) { return mode == BandMode::octave ? 10 : 42; }
int eightHertzIndex(BandMode mode) { return mode == BandMode::octave ? 3 : 21; }

double midBand(BandMode mode, int index)
{
    return 1000.0 * std::pow(octaveRatio, static_cast<double>(index - kiloIndex(mode)) / bandsPerOctave(mode));
}
double edgeFactor(BandMode mode) { return std::pow(octaveRatio, 1.0 / (2.0 * bandsPerOctave(mode))); }

struct Tone {
    double frequency;
    double amplitude;
};

// One context, released when the test ends; tones keep their phase across feeds.
class Bands {
public:
    Bands(double rate, BandMode mode, int first, int last, Weighting weighting = Weighting::none,
          BandAveraging averaging = BandAveraging::fast, SpectrumUnit unit = SpectrumUnit::power,
          const char* inputUnit = "Pa")
        : rate(rate),
          context(CreateCPBContext(rate, inputUnit, static_cast<int>(averaging), first, last, static_cast<int>(unit),
                                   static_cast<int>(weighting), static_cast<int>(mode)))
    {
    }
    ~Bands() { ReleaseCPBContext(context); }
    Bands(const Bands&) = delete;
    Bands& operator=(const Bands&) = delete;

    QvCpbContext* operator->() const { return context; }
    bool valid() const { return context != nullptr; }

    void feed(const std::vector<Tone>& tones, double seconds)
    {
        const auto total = static_cast<std::int64_t>(std::llround(seconds * rate));
        std::int64_t done = 0;
        std::vector<double> chunk;
        while (done < total) {
            const int count = static_cast<int>(std::min<std::int64_t>(context->capacity, total - done));
            chunk.assign(static_cast<std::size_t>(count), 0.0);
            for (const Tone& tone : tones) {
                // Exact phase at the chunk's start, then a rotation per sample.
                const double step = 2.0 * pi * tone.frequency / rate;
                const double start = std::fmod(step * static_cast<double>(position), 2.0 * pi);
                double c = std::cos(start), sn = std::sin(start);
                const double cs = std::cos(step), ss = std::sin(step);
                for (int i = 0; i < count; ++i) {
                    chunk[static_cast<std::size_t>(i)] += tone.amplitude * sn;
                    const double next = c * cs - sn * ss;
                    sn = sn * cs + c * ss;
                    c = next;
                }
            }
            for (int i = 0; i < count; ++i)
                context->input[i] = static_cast<float>(chunk[static_cast<std::size_t>(i)]);
            context->count = count;
            CalculateCPB(context);
            position += count;
            done += count;
        }
    }

    // Any samples, in chunks of `chunk` (at most the capacity).
    void feedSamples(const std::vector<double>& samples, int chunk)
    {
        for (std::size_t done = 0; done < samples.size();) {
            const int count = static_cast<int>(std::min<std::size_t>(
                static_cast<std::size_t>(std::min(chunk, context->capacity)), samples.size() - done));
            for (int i = 0; i < count; ++i)
                context->input[i] = static_cast<float>(samples[done + static_cast<std::size_t>(i)]);
            context->count = count;
            CalculateCPB(context);
            done += static_cast<std::size_t>(count);
        }
    }

    // Value of the band at this position of the label list.
    double value(int index) const { return context->values[index - context->firstBand]; }
    // Band power against a tone of amplitude 1, in dB.
    double levelDb(int index) const { return 10.0 * std::log10(value(index) / 0.5); }
    double overallDb() const { return 20.0 * std::log10(context->overallLevel / std::sqrt(0.5)); }

private:
    double rate;
    QvCpbContext* context;
    std::int64_t position = 0;
};

std::vector<double> centresOf(const Bands& bands)
{
    const int count = bands->lastBand - bands->firstBand + 1;
    return std::vector<double>(bands->centres, bands->centres + std::max(count, 0));
}

// ---------------------------------------------------------------------------------------------------------------
// The context

TEST(CpbContext, ClampsTheBandRangeToTheLabelListAndToWhatTheRateCarries)
{
    // A band stays while its upper edge lies below the Nyquist frequency: the 20k third-octave band reaches
    // 22.39 kHz (below 24 kHz, above 22.05 kHz), the 16k one 17.78 kHz, the 16k octave band 22.39 kHz, the 3.15k
    // third-octave band 3.548 kHz (4k: 4.467 kHz, above 4 kHz).
    struct Case {
        double rate;
        BandMode mode;
        int first, last;
        int expectedFirst, expectedLast;
    };
    const Case cases[] = {
        {48000, BandMode::thirdOctave, 25, 55, 25, 55},  {44100, BandMode::thirdOctave, 25, 55, 25, 54},
        {96000, BandMode::thirdOctave, 25, 55, 25, 55},  {8000, BandMode::thirdOctave, 21, 55, 21, 47},
        {48000, BandMode::octave, 3, 14, 3, 14},         {44100, BandMode::octave, 3, 14, 3, 13},
        {96000, BandMode::octave, 3, 14, 3, 14},         {48000, BandMode::thirdOctave, -1, 30, 0, 30},
        {48000, BandMode::thirdOctave, 25, 80, 25, 55},
        // A last label that is not in the list means no upper bound but the rate's.
        {48000, BandMode::thirdOctave, 25, -1, 25, 55},  {44100, BandMode::thirdOctave, 25, -1, 25, 54},
        {48000, BandMode::octave, -1, -1, 0, 14},
        // A range given upside down stays empty.
        {48000, BandMode::thirdOctave, 30, 28, 30, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, mode " << static_cast<int>(c.mode) << ", " << c.first
                                          << " .. " << c.last);
        Bands bands(c.rate, c.mode, c.first, c.last);
        ASSERT_TRUE(bands.valid());
        EXPECT_EQ(bands->firstBand, c.expectedFirst);
        EXPECT_EQ(bands->lastBand, c.expectedLast);
    }
}

TEST(CpbContext, CentresAreTheExactBaseTenMidBandsFromIndexZero)
{
    {
        // Positions 10 to 30 of the third-octave list: "630m" to "63".
        Bands bands(48000, BandMode::thirdOctave, 10, 30);
        const auto centres = centresOf(bands);
        ASSERT_EQ(centres.size(), 21u);
        EXPECT_NEAR(centres.front(), 0.630957, 1e-6);
        EXPECT_NEAR(centres.back(), 63.0957, 1e-4);
    }
    {
        Bands bands(48000, BandMode::thirdOctave, -1, -1);
        const auto centres = centresOf(bands);
        // Every label from "62.5m" to "20k": the 20k band ends at 22.39 kHz, below the Nyquist frequency.
        ASSERT_EQ(centres.size(), 56u);
        EXPECT_EQ(centres[42], 1000.0);
        EXPECT_NEAR(centres[0], 0.0630957, 1e-7); // "62.5m" is nominal only
        EXPECT_NEAR(centres[55], 19952.6, 0.1);
        for (int i = 0; i < 56; ++i)
            EXPECT_NEAR(centres[static_cast<std::size_t>(i)], midBand(BandMode::thirdOctave, i),
                        2e-7 * midBand(BandMode::thirdOctave, i));
    }
    {
        // The exact octave mid-bands of IEC 61260-1 from "31.5" to "16k".
        Bands bands(96000, BandMode::octave, 5, 14);
        const double expected[] = {31.623, 63.096, 125.893, 251.189, 501.187, 1000, 1995.262, 3981.072, 7943.282,
                                   15848.93};
        const auto centres = centresOf(bands);
        ASSERT_EQ(centres.size(), std::size(expected));
        for (std::size_t k = 0; k < centres.size(); ++k)
            EXPECT_NEAR(centres[k], expected[k], 2e-5 * expected[k]); // the list is rounded
    }
}

TEST(CpbContext, RefusesArgumentsOutsideTheirRangesAndIgnoresANullContext)
{
    struct Case {
        double rate;
        int average, spectrumUnit, weighting, mode;
    };
    const Case cases[] = {
        {0.0, 0, 0, 0, 1},  {-48000.0, 0, 0, 0, 1}, {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 1},
        {48000, 2, 0, 0, 1}, {48000, -1, 0, 0, 1},  {48000, 0, 6, 0, 1},
        {48000, 0, 0, 5, 1}, {48000, 0, 0, -1, 1},  {48000, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        QvCpbContext* context = CreateCPBContext(c.rate, "Pa", c.average, 25, 54, c.spectrumUnit, c.weighting, c.mode);
        EXPECT_EQ(context, nullptr);
        ReleaseCPBContext(context);
    }
    CalculateCPB(nullptr);
    ReleaseCPBContext(nullptr);

    // A missing unit text is an empty unit.
    QvCpbContext* context = CreateCPBContext(48000, nullptr, 0, 25, 54, static_cast<int>(SpectrumUnit::psd), 0, 1);
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->unit, "1/Hz");
    ReleaseCPBContext(context);
}

TEST(CpbContext, UnitTextIsTheAxisLabelOfTheAskedSpectrumUnit)
{
    struct Case {
        const char* input;
        SpectrumUnit unit;
        const char* expected;
    };
    const Case cases[] = {
        {"Pa", SpectrumUnit::power, "Pa^2"},         {"Pa", SpectrumUnit::rms, "Pa"},
        {"Pa", SpectrumUnit::amplitude, "Pa"},       {"Pa", SpectrumUnit::psd, "Pa^2/Hz"},
        {"Pa", SpectrumUnit::rmssd, "Pa/sqrt(Hz)"},  {"Pa", SpectrumUnit::esd, "Pa^2*s/Hz"},
        {"m/s^2", SpectrumUnit::power, "(m/s^2)^2"}, {"g", SpectrumUnit::rms, "g"},
    };
    for (const Case& c : cases) {
        Bands bands(48000, BandMode::thirdOctave, 25, 54, Weighting::a, BandAveraging::fast, c.unit, c.input);
        ASSERT_TRUE(bands.valid());
        EXPECT_STREQ(bands->unit, c.expected);
    }
}

TEST(CpbContext, FramesCountTheChunksProcessed)
{
    Bands bands(48000, BandMode::thirdOctave, 40, 44);
    EXPECT_EQ(bands->capacity, 6000); // an eighth of a second
    EXPECT_EQ(bands->frames, 0);
    EXPECT_EQ(bands->overallLevel, 0.0);

    bands->count = 0;
    CalculateCPB(bands.operator->());
    EXPECT_EQ(bands->frames, 0);

    bands.feed({{1000.0, 1.0}}, 2.5 * 6000 / 48000.0);
    EXPECT_EQ(bands->frames, 3);

    // A count above the capacity never reads past the chunk.
    bands->count = bands->capacity + 1000;
    CalculateCPB(bands.operator->());
    EXPECT_EQ(bands->frames, 4);
    EXPECT_TRUE(std::isfinite(bands.value(42)));
}

TEST(CpbContext, ValuesInEverySpectrumUnitFollowFromTheBandMeanSquare)
{
    // A 1 kHz tone of amplitude 2 has a mean square of 2 in the 1k third-octave band, whose width is
    // 1000 (10^0.05 - 10^-0.05) Hz.
    const double width = 1000.0 * (std::pow(10.0, 0.05) - std::pow(10.0, -0.05));
    struct Case {
        SpectrumUnit unit;
        BandAveraging averaging;
        double expected;
    };
    const Case cases[] = {
        {SpectrumUnit::power, BandAveraging::fast, 2.0},
        {SpectrumUnit::rms, BandAveraging::fast, std::sqrt(2.0)},
        {SpectrumUnit::amplitude, BandAveraging::fast, 2.0},
        {SpectrumUnit::psd, BandAveraging::fast, 2.0 / width},
        {SpectrumUnit::rmssd, BandAveraging::fast, std::sqrt(2.0 / width)},
        {SpectrumUnit::esd, BandAveraging::fast, 2.0 / width * 0.125},
        {SpectrumUnit::esd, BandAveraging::slow, 2.0 / width * 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << static_cast<int>(c.unit) << ", averaging "
                                          << static_cast<int>(c.averaging));
        Bands bands(48000, BandMode::thirdOctave, 42, 42, Weighting::none, c.averaging, c.unit);
        bands.feed({{1000.0, 2.0}}, c.averaging == BandAveraging::slow ? 11.0 : 1.5);
        EXPECT_NEAR(bands.value(42), c.expected, 2e-3 * c.expected);
    }
}

TEST(CpbContext, OverallLevelIsTheWeightedBroadbandRmsInTheInputUnit)
{
    {
        // Neither tone lies in the chosen bands; both count.
        Bands bands(48000, BandMode::thirdOctave, 30, 34);
        bands.feed({{1000.0, 3.0}, {3000.0, 1.0}}, 1.5);
        EXPECT_NEAR(bands->overallLevel, std::sqrt(5.0), 2e-3 * std::sqrt(5.0));
    }
    {
        // A weighting: 0 dB at 1 kHz, -19.1 dB at 100 Hz (-19.145 from the analytic form).
        Bands at1k(48000, BandMode::thirdOctave, 42, 42, Weighting::a);
        at1k.feed({{1000.0, 1.0}}, 1.5);
        EXPECT_NEAR(at1k.overallDb(), 0.0, 0.05);
        Bands at100(48000, BandMode::thirdOctave, 42, 42, Weighting::a, BandAveraging::slow);
        at100.feed({{100.0, 1.0}}, 11.0);
        EXPECT_NEAR(at100.overallDb(), -19.145, 0.1);
    }
}

#if defined(__SSE2__)
TEST(CpbContext, CalculationLeavesTheCallersFloatingPointModesAsTheyWere)
{
    Bands bands(48000, BandMode::thirdOctave, 25, 54, Weighting::a);
    const unsigned before = _mm_getcsr();
    bands.feed({{1000.0, 1.0}}, 0.25);
    EXPECT_EQ(_mm_getcsr(), before);
}
#endif

TEST(CpbContext, ContextsKeepTheirOwnState)
{
    Bands loud(48000, BandMode::thirdOctave, 42, 42);
    Bands quiet(48000, BandMode::thirdOctave, 42, 42);
    loud.feed({{1000.0, 1.0}}, 1.5);
    quiet.feed({{1000.0, 0.1}}, 1.5);
    EXPECT_NEAR(loud.levelDb(42) - quiet.levelDb(42), 20.0, 0.01);
}

// ---------------------------------------------------------------------------------------------------------------
// Band levels

struct Setting {
    double rate;
    BandMode mode;
};
const Setting settings[] = {{48000, BandMode::thirdOctave},
                            {44100, BandMode::thirdOctave},
                            {48000, BandMode::octave},
                            {44100, BandMode::octave}};

int highestBand(const Setting& s)
{
    Bands probe(s.rate, s.mode, 0, -1);
    return probe->lastBand;
}

// Runs of tones on every `spacing`-th band from `first` to `last`, a run per offset; `check` sees each run with the
// bands that carry a tone. Bands above 100 Hz settle under Fast in 1.2 s; the low ones need Slow, whose ripple at
// twice the tone frequency stays within 0.05 dB from 8 Hz.
template <class Check>
void forToneRuns(const Setting& s, int first, int last, int spacing, double (*frequency)(BandMode, int),
                 Weighting weighting, const Check& check)
{
    const int slowBelow = s.mode == BandMode::octave ? 7 : 32; // "125" / "100"
    for (int part = 0; part < 2; ++part) {
        const int from = part == 0 ? first : std::max(first, slowBelow);
        const int to = part == 0 ? std::min(last, slowBelow - 1) : last;
        if (from > to)
            continue;
        for (int offset = 0; offset < spacing; ++offset) {
            std::vector<int> toned;
            std::vector<Tone> tones;
            for (int i = from + offset; i <= to; i += spacing) {
                toned.push_back(i);
                tones.push_back({frequency(s.mode, i), 1.0});
            }
            Bands bands(s.rate, s.mode, std::max(from - 1, 0), std::min(to + 1, last + 1), weighting,
                        part == 0 ? BandAveraging::slow : BandAveraging::fast);
            bands.feed(tones, part == 0 ? 8.0 : 1.2);
            check(bands, toned);
        }
    }
}

TEST(CpbContextBandLevels, ToneAtAMidBandReadsItsLevelAndTheNeighboursReadFarBelow)
{
    for (const Setting& s : settings) {
        SCOPED_TRACE(::testing::Message() << s.rate << " Hz, mode " << static_cast<int>(s.mode));
        const int lowest = eightHertzIndex(s.mode);
        const int highest = highestBand(s);
        double worst = 0.0;
        // Tones an octave apart (a third-octave band reads its neighbour's tone 48 dB down, an octave band the tone
        // two bands away 43 dB down), so each band reads its own tone alone.
        forToneRuns(s, lowest, highest, s.mode == BandMode::octave ? 2 : 3, midBand, Weighting::none,
                    [&](const Bands& bands, const std::vector<int>& toned) {
                        for (int i : toned) {
                            const double tolerance = (i == lowest || i == highest) ? 0.2 : 0.1;
                            EXPECT_NEAR(bands.levelDb(i), 0.0, tolerance) << "band " << i;
                            worst = std::max(worst, std::abs(bands.levelDb(i)));
                            for (int j : {i - 1, i + 1}) {
                                if (j >= bands->firstBand && j <= bands->lastBand) {
                                    EXPECT_LT(bands.levelDb(j), -15.0) << "band " << j << " beside " << i;
                                }
                            }
                        }
                    });
        std::printf("[ mid-band ] %.0f Hz mode %d: largest deviation %.4f dB\n", s.rate, static_cast<int>(s.mode),
                    worst);
    }
}

double lowerEdge(BandMode mode, int index) { return midBand(mode, index) / edgeFactor(mode); }

TEST(CpbContextBandLevels, ToneAtABandEdgeReadsAboutMinusThreeDecibelsInBothBands)
{
    for (const Setting& s : settings) {
        SCOPED_TRACE(::testing::Message() << s.rate << " Hz, mode " << static_cast<int>(s.mode));
        const int lowest = eightHertzIndex(s.mode);
        const int highest = highestBand(s);
        double worst = 0.0;
        // A tone on the lower edge of band i is on the upper edge of band i - 1. Class 1 allows 2 to 5 dB there;
        // a Butterworth band-pass passes exactly -3.01 dB.
        forToneRuns(s, lowest + 1, highest, s.mode == BandMode::octave ? 2 : 3, lowerEdge, Weighting::none,
                    [&](const Bands& bands, const std::vector<int>& toned) {
                        for (int i : toned)
                            for (int j : {i - 1, i}) {
                                EXPECT_NEAR(bands.levelDb(j), -3.01, 0.15) << "edge below band " << i;
                                worst = std::max(worst, std::abs(bands.levelDb(j) + 3.01));
                            }
                    });
        std::printf("[ band edge ] %.0f Hz mode %d: largest deviation from -3.01 dB %.4f dB\n", s.rate,
                    static_cast<int>(s.mode), worst);
    }
}

// IEC 61260 class 1 acceptance limits on relative attenuation at the octave-band breakpoints G^x (x = 0, 1/8, 1/4,
// 3/8, 1/2, 1, 2, 3, 4); a fractional-octave band maps them with the standard's bandwidth formula.
struct Breakpoint {
    double x;
    double minimum; // dB of attenuation
    double maximum;
};
const Breakpoint class1[] = {{0.0, -0.3, 0.3},  {0.125, -0.3, 0.4}, {0.25, -0.3, 0.6}, {0.375, -0.3, 1.3},
                             {0.5, 2.0, 5.0},   {1.0, 17.5, 1e9},   {2.0, 42.0, 1e9},  {3.0, 61.0, 1e9},
                             {4.0, 70.0, 1e9}};

double normalisedFrequency(BandMode mode, double x)
{
    if (mode == BandMode::octave)
        return std::pow(octaveRatio, x);
    const int b = bandsPerOctave(mode);
    return 1.0 + (std::pow(octaveRatio, 1.0 / (2 * b)) - 1.0) / (std::pow(octaveRatio, 0.5) - 1.0) *
                     (std::pow(octaveRatio, x) - 1.0);
}

TEST(CpbContextBandLevels, StayWithinTheClass1LimitsAroundTheBand)
{
    // The bands at the top of each rate the analysis runs at (the top bands run at twice the input rate, the next
    // ones at the input rate, the ones below at halved rates), and one in the middle.
    struct Case {
        double rate;
        BandMode mode;
        int index;
    };
    const Case cases[] = {
        {48000, BandMode::thirdOctave, 55}, {48000, BandMode::octave, 14},
        {48000, BandMode::thirdOctave, 54}, {48000, BandMode::thirdOctave, 52}, {48000, BandMode::thirdOctave, 51},
        {48000, BandMode::thirdOctave, 48}, {48000, BandMode::thirdOctave, 42}, {44100, BandMode::thirdOctave, 54},
        {44100, BandMode::thirdOctave, 48}, {48000, BandMode::octave, 13},      {48000, BandMode::octave, 12},
        {48000, BandMode::octave, 10},      {44100, BandMode::octave, 13},      {8000, BandMode::octave, 8},
    };
    double worstMargin = 1e9;
    for (const Case& c : cases) {
        const double fm = midBand(c.mode, c.index);
        for (const Breakpoint& p : class1)
            for (int side : {-1, 1}) {
                if (p.x == 0.0 && side < 0)
                    continue;
                const double omega = normalisedFrequency(c.mode, p.x);
                const double f = side > 0 ? fm * omega : fm / omega;
                if (f >= 0.499 * c.rate)
                    continue;
                Bands bands(c.rate, c.mode, c.index, c.index);
                bands.feed({{f, 1.0}}, 1.0);
                const double attenuation = -bands.levelDb(c.index);
                EXPECT_GE(attenuation, p.minimum) << c.rate << " Hz band " << c.index << " at x = " << side * p.x;
                EXPECT_LE(attenuation, p.maximum) << c.rate << " Hz band " << c.index << " at x = " << side * p.x;
                worstMargin = std::min({worstMargin, attenuation - p.minimum, p.maximum - attenuation});
            }
    }
    std::printf("[ class 1 ] smallest margin to the limits %.3f dB\n", worstMargin);
}

TEST(CpbContextBandLevels, ImagesOfTheRateChangesStayFarBelowTheBand)
{
    // A tone that the halving before a band's rate would fold onto its centre (the lower rate minus the centre),
    // and one that the doubling for the top bands would mirror onto it (the input rate minus the centre).
    struct Case {
        double rate;
        int index;
        double frequency;
    };
    const Case cases[] = {
        {48000, 48, 24000 - midBand(BandMode::thirdOctave, 48)}, // 4k runs at 24 kHz
        {48000, 45, 12000 - midBand(BandMode::thirdOctave, 45)}, // 2k runs at 12 kHz
        {48000, 42, 6000 - midBand(BandMode::thirdOctave, 42)},  // 1k runs at 6 kHz
        {44100, 48, 22050 - midBand(BandMode::thirdOctave, 48)},
    };
    for (const Case& c : cases) {
        Bands bands(c.rate, BandMode::thirdOctave, c.index, c.index);
        bands.feed({{c.frequency, 1.0}}, 1.0);
        EXPECT_LT(bands.levelDb(c.index), -70.0) << c.rate << " Hz band " << c.index << ", tone " << c.frequency;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Time weighting

TEST(CpbContextTimeWeighting, FastAndSlowFallByTenLog10eDecibelsPerTimeConstant)
{
    const double perTimeConstant = 10.0 * std::log10(std::numbers::e); // 4.343 dB
    for (BandAveraging averaging : {BandAveraging::fast, BandAveraging::slow}) {
        const double tau = averaging == BandAveraging::fast ? 0.125 : 1.0;
        SCOPED_TRACE(::testing::Message() << "time constant " << tau);
        Bands bands(48000, BandMode::thirdOctave, 42, 42, Weighting::none, averaging);
        bands.feed({{1000.0, 1.0}}, 11.0 * tau);
        EXPECT_NEAR(bands.levelDb(42), 0.0, 0.01);
        EXPECT_NEAR(bands.overallDb(), 0.0, 0.01);
        std::vector<double> band{bands.levelDb(42)};
        std::vector<double> overall{bands.overallDb()};
        for (int k = 1; k <= 3; ++k) {
            bands.feed({}, tau);
            band.push_back(bands.levelDb(42));
            overall.push_back(bands.overallDb());
        }
        // The broadband level falls from the moment the tone stops. The band's filter keeps ringing and its lower
        // rate delays it by a few ms, so its fall is measured once the tone has left the filter.
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(overall[static_cast<std::size_t>(k)] - overall[0], -k * perTimeConstant, 0.005);
        for (int k = 2; k <= 3; ++k)
            EXPECT_NEAR(band[static_cast<std::size_t>(k)] - band[static_cast<std::size_t>(k - 1)], -perTimeConstant,
                        0.005);
        EXPECT_NEAR(band[1] - band[0], -perTimeConstant, 0.2);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Frequency weighting

double analyticWeighting(Weighting w, double f)
{
    constexpr char letters[] = {'Z', 'A', 'B', 'C', 'D'};
    return sonvarex::testing::analyticWeighting(letters[static_cast<int>(w)], f);
}

TEST(CpbContextWeighting, FollowsTheStandardsAtEveryMidBandAt44And48Kilohertz)
{
    // IEC 61672-1 Table 3 (A, B, C) and IEC 537 (D) at the octave mid-bands 31.5 Hz ... 16 kHz.
    struct TableRow {
        Weighting weighting;
        double db[10];
    };
    const TableRow table[] = {
        {Weighting::a, {-39.4, -26.2, -16.1, -8.6, -3.2, 0, 1.2, 1.0, -1.1, -6.6}},
        {Weighting::b, {-17.1, -9.3, -4.2, -1.3, -0.3, 0, -0.1, -0.7, -2.9, -8.4}},
        {Weighting::c, {-3.0, -0.8, -0.2, 0.0, 0.0, 0, -0.2, -0.8, -3.0, -8.5}},
        {Weighting::d, {-16.7, -10.9, -5.5, -1.6, -0.3, 0, 7.9, 11.1, 5.5, -0.7}},
    };
    constexpr int first = 22; // "10"
    constexpr int last = 54;  // "16k"
    for (double rate : {48000.0, 44100.0})
        for (const TableRow& row : table) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, weighting " << static_cast<int>(row.weighting));
            double worst = 0.0;
            double at16k = 0.0;
            // Tones two thirds of an octave apart: a band reads its neighbours' tones at least 37 dB down.
            forToneRuns({rate, BandMode::thirdOctave}, first, last, 2, midBand, row.weighting,
                        [&](const Bands& bands, const std::vector<int>& toned) {
                            for (int i : toned) {
                                const double fm = midBand(BandMode::thirdOctave, i);
                                const double error = bands.levelDb(i) - analyticWeighting(row.weighting, fm);
                                EXPECT_NEAR(error, 0.0, i == last ? 0.6 : 0.3) << fm << " Hz";
                                if (i == last)
                                    at16k = error;
                                else if (std::abs(error) > std::abs(worst))
                                    worst = error;
                                if (i >= 27 && (i - 27) % 3 == 0) { // the octave mid-bands from 31.5 Hz
                                    EXPECT_NEAR(bands.levelDb(i), row.db[(i - 27) / 3], 0.3 + 0.05) << fm << " Hz";
                                }
                            }
                        });
            std::printf("[ weighting ] %.0f Hz %d: largest error to 12.5 kHz %+.4f dB, at 16 kHz %+.4f dB\n", rate,
                        static_cast<int>(row.weighting), worst, at16k);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Recorded levels

// The levels the analysis read when its filters were last checked against the standards above, to 0.001 dB: the
// arithmetic may be rearranged for speed, the filters may not change. Tones of amplitude 1, white noise of
// amplitude 0.5 and a unit impulse in the first sample, in chunks that leave the rate changes in either phase.
enum class Probe { tone, twoTones, noise, impulse };

std::vector<double> probeSamples(Probe probe, double frequency, double rate, double seconds)
{
    std::vector<double> samples(static_cast<std::size_t>(std::llround(seconds * rate)), 0.0);
    std::uint32_t seed = 12345;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        switch (probe) {
        case Probe::tone:
            samples[n] = std::sin(2.0 * pi * frequency * t);
            break;
        case Probe::twoTones:
            samples[n] = std::sin(2.0 * pi * frequency * t) + std::sin(2.0 * pi * 31.622776601683793 * t);
            break;
        case Probe::noise:
            seed = seed * 1664525u + 1013904223u;
            samples[n] = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
            break;
        case Probe::impulse:
            samples[n] = n == 0 ? 1.0 : 0.0;
            break;
        }
    }
    return samples;
}

TEST(CpbContextRecordedLevels, EveryBandAndTheOverallLevelReadAsRecorded)
{
    struct Case {
        const char* name;
        double rate;
        BandMode mode;
        int first, last;
        Weighting weighting;
        BandAveraging averaging;
        Probe probe;
        double frequency;
        double seconds;
        int chunk;
        std::vector<double> levels; // 10 log10 of the power, first to last band
        double overall;             // 20 log10 of the overall level
    };
    const Case cases[] = {
        {"1 kHz, third octaves, A, Fast", 48000, BandMode::thirdOctave, 25, 54, Weighting::a, BandAveraging::fast,
         Probe::tone, 1000.0, 0.6, 6000,
         {-119.2101, -113.8989, -108.7539, -104.9865, -100.2649, -95.7623, -92.0935, -88.0421, -84.2212, -80.9007,
          -77.4555, -74.1258, -70.5332, -66.2902, -59.6937, -41.4135, -22.0446, -3.0469, -21.0809, -39.1314, -49.8266,
          -59.5425, -66.2513, -71.7712, -77.8916, -82.3808, -86.6149, -91.2441, -95.4886, -99.6615},
         -3.0443},
        {"112 Hz band edge, third octaves, none, Slow", 48000, BandMode::thirdOctave, 21, 54, Weighting::none,
         BandAveraging::slow, Probe::tone, 112.20184543019634, 1.5, 1001,
         {-54.6786, -54.5802, -53.8291, -52.9944, -52.3749, -51.3472, -50.1828, -48.9304, -47.1486, -44.3200,
          -33.2656, -7.1762, -7.1830, -32.4153, -44.7616, -51.9051, -57.3791, -61.2881, -64.7593, -68.1079, -71.2527,
          -74.3330, -77.4013, -80.4206, -83.4190, -86.4150, -89.3760, -92.3059, -95.2054, -98.0258, -100.7372,
          -103.2843, -105.5424, -107.3318},
         -4.1044},
        {"16 kHz, third octaves, C, Fast", 48000, BandMode::thirdOctave, 25, 55, Weighting::c, BandAveraging::fast,
         Probe::tone, 15848.931924611135, 0.4, 999,
         {-97.0277, -95.4498, -93.9595, -94.0232, -92.9712, -92.0030, -91.7011, -90.8034, -89.9133, -89.3233,
          -88.4186, -87.5037, -86.7243, -85.7853, -84.8378, -83.9512, -82.9877, -82.0205, -81.0797, -80.1060,
          -79.1333, -78.1709, -77.1953, -76.2095, -75.0056, -73.1297, -68.1001, -50.0891, -30.7154, -11.7263, -29.7662},
         -11.7249},
        {"14.1 kHz band edge, third octaves, D, Fast", 44100, BandMode::thirdOctave, 30, 54, Weighting::d,
         BandAveraging::fast, Probe::tone, 14125.375446227543, 0.4, 5512,
         {-100.5790, -98.7638, -96.2732, -93.8330, -91.8221, -89.6520, -87.7117, -86.1938, -84.8449, -83.8146,
          -83.0902, -82.2122, -80.5232, -77.4757, -73.5302, -69.5225, -66.0630, -63.7507, -62.7882, -62.4134,
          -60.8495, -53.4474, -32.9912, -5.8726, -5.8731},
         -2.8617},
        {"noise, third octaves, A, Fast", 48000, BandMode::thirdOctave, 21, 55, Weighting::a, BandAveraging::fast,
         Probe::noise, 0.0, 0.5, 1001,
         {-141.0657, -124.3059, -113.7317, -108.4497, -101.7754, -89.4161, -83.2366, -77.9699, -71.2532, -68.0489,
          -64.6889, -60.7024, -56.4918, -50.8890, -48.5787, -47.5074, -43.8094, -39.9200, -35.4907, -34.6442,
          -33.0264, -31.5457, -29.0706, -28.2090, -26.7727, -25.5920, -24.4174, -23.3599, -23.2813, -23.2522,
          -23.0568, -23.3954, -24.4055, -25.4960, -26.9864},
         -13.5840},
        {"noise, third octaves at 96 kHz, B, Fast", 96000, BandMode::thirdOctave, 25, 55, Weighting::b,
         BandAveraging::fast, Probe::noise, 0.0, 0.3, 12000,
         {-75.5331, -73.3395, -62.6666, -63.6960, -58.3476, -54.6886, -52.4753, -48.9804, -47.4405, -45.6520,
          -42.7752, -42.2983, -39.6913, -38.2376, -37.6591, -36.9328, -36.7421, -32.9393, -33.3096, -32.4833,
          -31.9579, -30.2687, -30.1434, -29.1696, -28.3782, -28.0548, -27.8590, -28.4656, -29.4257, -30.5682, -32.3667},
         -18.2241},
        {"impulse, third octaves, none, Slow", 48000, BandMode::thirdOctave, 21, 55, Weighting::none,
         BandAveraging::slow, Probe::impulse, 0.0, 0.3, 4321,
         {-124.5220, -96.5762, -92.5632, -88.9554, -84.5188, -83.3477, -82.4295, -81.6025, -80.6732, -79.7313,
          -78.8421, -77.8795, -76.9110, -75.9663, -74.9861, -74.0037, -73.0284, -72.0395, -71.0501, -70.0595,
          -69.0661, -68.0732, -67.0750, -66.0795, -65.0849, -64.0829, -63.0862, -62.0907, -61.0867, -60.0896,
          -59.0936, -58.0851, -57.0877, -56.0919, -55.1698},
         -48.1153},
        {"8 kHz and 31.6 Hz, octaves, B, Fast", 44100, BandMode::octave, 3, 14, Weighting::b, BandAveraging::fast,
         Probe::twoTones, 7943.282347242815, 0.8, 777,
         {-78.2281, -41.6587, -20.1032, -39.3218, -62.0012, -75.9197, -89.7940, -84.4610, -64.6139, -27.3222, -5.9254},
         -5.7632},
        {"noise, octaves, C, Slow", 48000, BandMode::octave, 0, -1, Weighting::c, BandAveraging::slow, Probe::noise,
         0.0, 1.0, 6000,
         {-177.7389, -107.2097, -81.8381, -65.7387, -53.3566, -45.6119, -40.0254, -36.9970, -34.1692, -30.6656,
          -27.9218, -25.1960, -22.9506, -22.2524, -24.5633},
         -16.9302},
        {"impulse, octaves, A, Fast", 48000, BandMode::octave, 3, 14, Weighting::a, BandAveraging::fast,
         Probe::impulse, 0.0, 0.2, 6000,
         {-149.7792, -124.9515, -108.5958, -94.6918, -83.0132, -73.3662, -65.5406, -59.7109, -55.6855, -53.0509,
          -52.2469, -54.5588},
         -47.4413},
    };
    double worst = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bands bands(c.rate, c.mode, c.first, c.last, c.weighting, c.averaging);
        ASSERT_TRUE(bands.valid());
        bands.feedSamples(probeSamples(c.probe, c.frequency, c.rate, c.seconds), c.chunk);
        const int count = bands->lastBand - bands->firstBand + 1;
        ASSERT_EQ(static_cast<std::size_t>(count), c.levels.size());
        for (int k = 0; k < count; ++k) {
            const double level = 10.0 * std::log10(bands->values[k]);
            EXPECT_NEAR(level, c.levels[static_cast<std::size_t>(k)], 0.001) << "band " << bands->firstBand + k;
            worst = std::max(worst, std::abs(level - c.levels[static_cast<std::size_t>(k)]));
        }
        const double overall = 20.0 * std::log10(bands->overallLevel);
        EXPECT_NEAR(overall, c.overall, 0.001);
        worst = std::max(worst, std::abs(overall - c.overall));
    }
    std::printf("[ recorded ] largest deviation %.5f dB\n", worst);
}

} // namespace
