// FFT contexts driven through the library's entries with signals whose spectra are known exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "quorvix_plugin.h"

namespace {

constexpr double pi = std::numbers::pi;

enum WindowIndex { rectangle, hann, kaiser, blackmanHarris, flatTop, windowCount };
enum UnitIndex { power, rms, amplitude, psd, rmssd, esd, unitCount };
enum AverageIndex { linear, exponential, peakHold };

const char* const windowNames[] = {"rectangle", "hann", "kaiser", "blackmanHarris", "flatTop"};
const char* const unitNames[] = {"power", "rms", "amplitude", "psd", "rmssd", "esd"};

// Normalised equivalent noise bandwidth in lines, from the window definitions: (a0^2 + sum a_k^2 / 2) / a0^2 for a
// cosine sum, a direct sum for the Kaiser window (beta 3 pi).
double noiseBandwidth(int window, int n)
{
    static const std::vector<std::vector<double>> terms = {
        {1.0},
        {0.5, 0.5},
        {},
        {0.35875, 0.48829, 0.14128, 0.01168},
        {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}};
    if (window == kaiser) {
        double sum = 0.0;
        double squares = 0.0;
        for (int i = 0; i < n; ++i) {
            const double t = 2.0 * i / n - 1.0;
            const double w = std::cyl_bessel_i(0.0, 3.0 * pi * std::sqrt(1.0 - t * t));
            sum += w;
            squares += w * w;
        }
        return n * squares / (sum * sum);
    }
    const auto& a = terms[static_cast<std::size_t>(window)];
    double squares = a[0] * a[0];
    for (std::size_t k = 1; k < a.size(); ++k)
        squares += a[k] * a[k] / 2.0;
    return squares / (a[0] * a[0]);
}

// What a tone of peak `peak` reads when centred on a line, in each unit.
double toneLevel(int unit, double peak, int window, int n, double rate)
{
    const double meanSquare = peak * peak / 2.0;
    const double density = meanSquare / (noiseBandwidth(window, n) * rate / n);
    switch (unit) {
    case power:
        return meanSquare;
    case rms:
        return std::sqrt(meanSquare);
    case amplitude:
        return peak;
    case psd:
        return density;
    case rmssd:
        return std::sqrt(density);
    default:
        return density * n / rate;
    }
}

std::vector<double> tone(int n, double line, double peak, double phase = 0.3)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = peak * std::cos(2.0 * pi * line * i / n + phase);
    return x;
}

std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

class Fft {
public:
    Fft(int n, double rate, int window, int unit, const char* inputUnit = "g", int type = 0)
        : context(CreateFFTContext(n, rate, inputUnit, window, type, unit, 0, 1))
    {
    }
    ~Fft() { ReleaseFFTContext(context); }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    QvFftContext* operator->() const { return context; }
    bool valid() const { return context != nullptr; }
    void average(int mode, int count)
    {
        context->averageMode = mode;
        context->averageCount = count;
    }
    void run(const std::vector<double>& frame)
    {
        for (std::size_t i = 0; i < frame.size(); ++i)
            context->input[i] = static_cast<float>(frame[i]);
        CalculateFFT(context);
    }
    double line(int j) const { return context->output[2 * j]; }
    int lines() const { return context->n / 2 + 1; }

private:
    QvFftContext* context;
};

TEST(FftContext, SetsItsFieldsAndRefusesWhatItCannotTransform)
{
    const Fft fft(1024, 2048.0, hann, amplitude);
    ASSERT_TRUE(fft.valid());
    EXPECT_EQ(fft->n, 1024);
    EXPECT_NE(fft->input, nullptr);
    EXPECT_NE(fft->output, nullptr);
    EXPECT_STREQ(fft->unit, "g");

    struct Case {
        std::int32_t n;
        double rate;
        std::int32_t window, type, unit;
    };
    const Case refused[] = {{0, 48000.0, 0, 0, 2},       {-8, 48000.0, 0, 0, 2},   {1024, 0.0, 0, 0, 2},
                            {1024, std::nan(""), 0, 0, 2}, {1024, 48000.0, QvWindowCount, 0, 2}, {1024, 48000.0, -1, 0, 2},
                            {1024, 48000.0, 0, 2, 2},     {1024, 48000.0, 0, 0, 6}};
    for (const Case& c : refused)
        EXPECT_EQ(CreateFFTContext(c.n, c.rate, "g", c.window, c.type, c.unit, 0, 1), nullptr) << c.n << " " << c.rate;

    CalculateFFT(nullptr);
    ReleaseFFTContext(nullptr);
}

TEST(FftContext, UnitTextIsTheAxisLabelOfTheValues)
{
    struct Case {
        const char* input;
        int unit;
        const char* label;
    };
    const Case cases[] = {{"g", amplitude, "g"},          {"m/s^2", rms, "m/s^2"},
                          {"Pa", power, "Pa^2"},          {"m/s^2", psd, "(m/s^2)^2/Hz"},
                          {"mm/s", rmssd, "(mm/s)/sqrt(Hz)"}, {"g", esd, "g^2*s/Hz"},
                          {nullptr, amplitude, ""},       {"", psd, "1/Hz"}};
    for (const Case& c : cases) {
        const Fft fft(256, 1000.0, hann, c.unit, c.input);
        ASSERT_TRUE(fft.valid());
        EXPECT_STREQ(fft->unit, c.label) << (c.input ? c.input : "null") << " " << unitNames[c.unit];
    }
}

// A centred tone reads its level on its line in every window and unit; both spectrum types agree; every pair is
// (value, 0).
TEST(FftContext, ToneOnALineReadsItsLevelInEveryWindowAndUnit)
{
    constexpr int n = 1024;
    constexpr double rate = 2048.0;
    const std::vector<double> frame = tone(n, 100, 2.5);
    for (int window = 0; window < windowCount; ++window)
        for (int unit = 0; unit < unitCount; ++unit)
            for (int type = 0; type < 2; ++type) {
                Fft fft(n, rate, window, unit, "g", type);
                ASSERT_TRUE(fft.valid());
                fft.run(frame);
                const double expected = toneLevel(unit, 2.5, window, n, rate);
                EXPECT_NEAR(fft.line(100), expected, 2e-5 * expected)
                    << windowNames[window] << " " << unitNames[unit] << " type " << type;
                double imaginary = 0.0;
                for (int j = 0; j < fft.lines(); ++j)
                    imaginary = std::max(imaginary, std::abs(static_cast<double>(fft->output[2 * j + 1])));
                EXPECT_EQ(imaginary, 0.0);
            }
}

// DC and the Nyquist line have no mirror image: a constant reads itself, as does a tone on the last line; an odd
// frame's last line is an ordinary one.
TEST(FftContext, EdgeLinesReadTheirWholeLevel)
{
    struct Case {
        int n;
        int line;
        int unit;
        double expected;
    };
    const double c = 0.75;
    const Case cases[] = {{1024, 0, amplitude, c},   {1024, 0, rms, c},      {1024, 0, power, c * c},
                          {1024, 512, amplitude, c}, {1024, 512, power, c * c}, {525, 0, amplitude, c},
                          {525, 262, amplitude, c},  {525, 262, power, c * c / 2}};
    for (const Case& k : cases) {
        Fft fft(k.n, 1000.0, rectangle, k.unit);
        ASSERT_EQ(fft.lines(), k.n / 2 + 1);
        fft.run(tone(k.n, k.line, c, 0.0));
        EXPECT_NEAR(fft.line(k.line), k.expected, 1e-5) << k.n << " line " << k.line << " " << unitNames[k.unit];
    }
}

// The main peak of a tone anywhere between two lines: amplitude within 0.1 % (1 % with the rectangle) and frequency
// within 0.01 lines, in every unit.
TEST(FftContext, MainPeakReadsAToneBetweenLinesInEveryWindowAndUnit)
{
    constexpr int n = 1024;
    constexpr double rate = 2048.0;
    const double offsets[] = {0.0, 0.13, 0.25, 0.37, 0.5, 0.61, 0.79, 0.94};
    const double bases[] = {37.0, 212.0, 380.0};
    for (int window = 0; window < windowCount; ++window)
        for (int unit = 0; unit < unitCount; ++unit) {
            Fft fft(n, rate, window, unit);
            const double expected = toneLevel(unit, 1.7, window, n, rate);
            // power-like units read the square: twice the relative error of the amplitude
            const bool squared = unit == power || unit == psd || unit == esd;
            const double amplitudeTolerance = (window == rectangle ? 0.01 : 0.001) * (squared ? 2 : 1);
            for (const double base : bases)
                for (const double offset : offsets) {
                    const double line = base + offset;
                    fft.run(tone(n, line, 1.7, 0.1 + line));
                    EXPECT_NEAR(fft->mainFrequency, line * rate / n, 0.01 * rate / n)
                        << windowNames[window] << " " << unitNames[unit] << " line " << line;
                    EXPECT_NEAR(fft->mainAmplitude, expected, amplitudeTolerance * expected)
                        << windowNames[window] << " " << unitNames[unit] << " line " << line;
                }
        }
}

// Odd frames (525 Hz, 11025 Hz) and a one-second frame at 48 kHz.
TEST(FftContext, MainPeakHoldsForOddAndLongFrames)
{
    struct Case {
        int n;
        double line;
    };
    const Case cases[] = {{525, 61.3}, {525, 150.5}, {11025, 1234.77}, {48000, 997.42}};
    for (const Case& c : cases)
        for (int window = 0; window < windowCount; ++window) {
            const double rate = c.n;
            Fft fft(c.n, rate, window, amplitude);
            fft.run(tone(c.n, c.line, 0.02, 1.0));
            const double tolerance = window == rectangle ? 0.01 : 0.001;
            EXPECT_NEAR(fft->mainFrequency, c.line, 0.01) << c.n << " " << windowNames[window];
            EXPECT_NEAR(fft->mainAmplitude, 0.02, tolerance * 0.02) << c.n << " " << windowNames[window];
        }
}

// An accelerometer's DC offset, far above the vibration, spreads into the first lines of every window but the
// rectangle; the main peak is still the vibration's (the offset's far side lobes may pull a low tone by a fraction
// of a line).
TEST(FftContext, MainPeakIsTheToneAboveALargeOffset)
{
    constexpr int n = 4096;
    constexpr double rate = 4096.0;
    const double lines[] = {9.0, 40.3, 900.5};
    for (int window = 0; window < windowCount; ++window)
        for (const double line : lines) {
            Fft fft(n, rate, window, amplitude);
            std::vector<double> frame = tone(n, line, 0.01, 0.3);
            for (double& v : frame)
                v += 5.0;
            fft.run(frame);
            EXPECT_NEAR(fft->mainFrequency, line, 0.25) << windowNames[window] << " line " << line;
            EXPECT_NEAR(fft->mainAmplitude, 0.01, 0.0005) << windowNames[window] << " line " << line;
        }
}

// Lines below the first above the window's main lobe never hold the main peak, however large; the range's own
// first line may, and its last: a flat spectrum (an impulse at the frame's centre) reads its peak on the range's
// first line, a strong tone below the range gives way to a weak one above it or to the lobe's edge line, a tone past
// n / 2.56 reads at the range's last line. Values from the frame-by-frame search these were first computed with; a
// search that starts or stops one line off, or takes a later line of equal level, moves a frequency by half a line
// or more, far beyond the rounding that separates a processor with FMA from one without.
TEST(FftContext, MainPeakStaysInsideTheRangeAboveTheMainLobe)
{
    constexpr int n = 1024;
    enum Signal { impulse, lowToneAndWeakTone, lastLinesTone };
    struct Case {
        int window;
        Signal signal;
        double line;
        double frequency;
        double amplitude;
    };
    const Case cases[] = {
        {rectangle, impulse, 0.0, 1.5, 0.003067960372569531},
        {rectangle, lowToneAndWeakTone, 1.0, 1.0001799925016193, 0.9998370484455229},
        {rectangle, lowToneAndWeakTone, 2.6, 2.6155206146694159, 1.0043046281114476},
        {rectangle, lastLinesTone, 399.7, 399.70099095626045, 0.30011370786439101},
        {rectangle, lastLinesTone, 400.6, 400.5, 0.23713572104706082},
        {hann, impulse, 0.0, 2.5, 0.004601942355498748},
        {hann, lowToneAndWeakTone, 1.0, 1.5, 0.58904842839862204},
        {hann, lowToneAndWeakTone, 2.6, 2.5984625606351783, 1.0001497108821427},
        {hann, lastLinesTone, 399.7, 399.7000000701974, 0.30000003445371193},
        {hann, lastLinesTone, 400.6, 400.5, 0.27862979563389306},
        {kaiser, impulse, 0.0, 4.5, 0.0054581381321223794},
        {kaiser, lowToneAndWeakTone, 1.0, 37.299855465619466, 0.050001171827323027},
        {kaiser, lowToneAndWeakTone, 2.6, 3.5, 0.42800402703155332},
        {kaiser, lastLinesTone, 399.7, 399.70000428385117, 0.30000020845221909},
        {kaiser, lastLinesTone, 400.6, 400.5, 0.28472049472931643},
        {blackmanHarris, impulse, 0.0, 4.5, 0.0059871031518823779},
        {blackmanHarris, lowToneAndWeakTone, 1.0, 37.300001236934044, 0.049999989705960153},
        {blackmanHarris, lowToneAndWeakTone, 2.6, 3.5, 0.51084175919657993},
        {blackmanHarris, lastLinesTone, 399.7, 399.7000006185462, 0.30000002433982892},
        {blackmanHarris, lastLinesTone, 400.6, 400.5, 0.28764285602051137},
        {flatTop, impulse, 0.0, 5.5, 0.009070110721105187},
        {flatTop, lowToneAndWeakTone, 1.0, 37.299767095054015, 0.050000274859796627},
        {flatTop, lowToneAndWeakTone, 2.6, 4.5, 0.44724300333538941},
        {flatTop, lastLinesTone, 399.7, 399.69990245110051, 0.29999925543189521},
        {flatTop, lastLinesTone, 400.6, 400.5, 0.29933093219151075},
    };
    for (const Case& c : cases) {
        std::vector<double> frame(n, 0.0);
        if (c.signal == impulse)
            frame[n / 2] = 1.0;
        else if (c.signal == lowToneAndWeakTone)
            frame = tone(n, c.line, 1.0) + tone(n, 37.3, 0.05, 1.0);
        else
            frame = tone(n, c.line, 0.3, 0.7);
        Fft fft(n, n, c.window, amplitude);
        fft.run(frame);
        EXPECT_NEAR(fft->mainFrequency, c.frequency, 1e-5) << windowNames[c.window] << " " << c.signal << " " << c.line;
        EXPECT_NEAR(fft->mainAmplitude, c.amplitude, 1e-6 * c.amplitude)
            << windowNames[c.window] << " " << c.signal << " " << c.line;
    }
}

TEST(FftContext, SilenceHasNoMainPeak)
{
    Fft fft(1024, 2048.0, hann, amplitude);
    fft.run(std::vector<double>(1024, 0.0));
    EXPECT_EQ(fft->mainFrequency, 0.0);
    EXPECT_EQ(fft->mainAmplitude, 0.0);
    EXPECT_EQ(fft.line(100), 0.0);
}

// Sum of psd x line spacing is the mean square: exactly for tones on lines under any window, and for any signal
// under the rectangle.
TEST(FftContext, PsdSummedOverTheLinesIsTheMeanSquare)
{
    struct Case {
        int n;
        int window;
        bool noise;
    };
    std::vector<Case> cases;
    for (int window = 0; window < windowCount; ++window) {
        cases.push_back({1024, window, false});
        cases.push_back({525, window, false});
    }
    cases.push_back({1024, rectangle, true});
    cases.push_back({525, rectangle, true});

    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 0.8);
    for (const Case& c : cases) {
        const double rate = 3000.0;
        std::vector<double> frame;
        double meanSquare = 0.0;
        if (c.noise) {
            for (int i = 0; i < c.n; ++i)
                frame.push_back(static_cast<float>(gauss(random)));
            for (const double x : frame)
                meanSquare += x * x / c.n;
        } else {
            frame = tone(c.n, 0, 0.4, 0.0) + tone(c.n, 50, 1.2) + tone(c.n, 133, 0.7, 2.0);
            meanSquare = 0.16 + 1.2 * 1.2 / 2 + 0.7 * 0.7 / 2;
        }
        Fft fft(c.n, rate, c.window, psd);
        fft.run(frame);
        double sum = 0.0;
        for (int j = 0; j < fft.lines(); ++j)
            sum += fft.line(j) * rate / c.n;
        EXPECT_NEAR(sum, meanSquare, 1e-5 * meanSquare) << c.n << " " << windowNames[c.window] << " " << c.noise;
    }
}

// Powers 1, 3, 8, 2 in a row on one line, read as power after each frame.
TEST(FftContext, AveragingFollowsItsModeAndCount)
{
    struct Case {
        int mode;
        int count;
        double expected[4];
    };
    const Case cases[] = {
        {linear, 1, {1, 3, 8, 2}},          {linear, 2, {1, 2, 8, 5}},
        {linear, 100000, {1, 2, 4, 3.5}},   {exponential, 2, {1, 2, 5, 3.5}},
        {exponential, 3, {1, 2, 4, 10.0 / 3}}, {peakHold, 10, {1, 3, 8, 8}},
    };
    const double powers[] = {1, 3, 8, 2};
    for (const Case& c : cases) {
        Fft fft(512, 512.0, hann, power);
        fft.average(c.mode, c.count);
        for (int frame = 0; frame < 4; ++frame) {
            fft.run(tone(512, 40, std::sqrt(2.0 * powers[frame]), 0.5 * frame));
            EXPECT_NEAR(fft.line(40), c.expected[frame], 1e-5 * c.expected[frame])
                << "mode " << c.mode << " count " << c.count << " frame " << frame;
            EXPECT_NEAR(fft->mainAmplitude, c.expected[frame], 1e-4 * c.expected[frame]);
        }
    }
}

// Deep into a long average each frame moves it by less than single precision resolves (here 1e-8 of the level
// per frame after 10000 frames); the average must still reach the running mean.
TEST(FftContext, LongAveragesStillFollowSmallChanges)
{
    for (const int n : {16, 64}) { // too short for the vector loop, and long enough
        Fft fft(n, n, rectangle, power);
        fft.average(exponential, 100000);
        const std::vector<double> before = tone(n, 5, std::sqrt(2.0));
        const std::vector<double> after = tone(n, 5, std::sqrt(2.0 * 1.001));
        for (int frame = 0; frame < 1000; ++frame)
            fft.run(before);
        for (int frame = 1000; frame < 40000; ++frame)
            fft.run(after);
        const double mean = (1000 * 1.0 + 39000 * 1.001) / 40000;
        EXPECT_NEAR(fft.line(5), mean, 1e-6) << n;
    }
}

TEST(FftContext, PeakHoldHoldsEachLineOnItsOwn)
{
    Fft fft(512, 512.0, hann, amplitude);
    fft.average(peakHold, 10);
    fft.run(tone(512, 50, 1.0) + tone(512, 80, 3.0));
    fft.run(tone(512, 50, 2.0) + tone(512, 80, 1.0));
    EXPECT_NEAR(fft.line(50), 2.0, 1e-5);
    EXPECT_NEAR(fft.line(80), 3.0, 1e-5);
}

// A tone whose phase moves from frame to frame (free run, not a whole number of periods per frame) keeps its level:
// averaging is on power, not on complex values.
TEST(FftContext, AveragingKeepsTheLevelOfAToneWhosePhaseMoves)
{
    for (const int mode : {linear, exponential, peakHold}) {
        Fft fft(1024, 2048.0, flatTop, rms);
        fft.average(mode, 8);
        for (int frame = 0; frame < 10; ++frame)
            fft.run(tone(1024, 200, 1.0, 2.0 * pi * 0.37 * frame));
        EXPECT_NEAR(fft.line(200), std::sqrt(0.5), 1e-5) << mode;
        EXPECT_NEAR(fft->mainAmplitude, std::sqrt(0.5), 1e-4) << mode;
    }
}

// The mode and count are read at every frame: one frame alone until they are written; a new mode starts afresh.
TEST(FftContext, AveragingSettingsAreReadAtEveryFrame)
{
    Fft fft(512, 512.0, rectangle, power);
    fft.run(tone(512, 40, std::sqrt(2.0 * 4)));
    fft.run(tone(512, 40, std::sqrt(2.0 * 2)));
    EXPECT_NEAR(fft.line(40), 2.0, 1e-5);

    fft.average(peakHold, 5);
    fft.run(tone(512, 40, std::sqrt(2.0 * 1)));
    EXPECT_NEAR(fft.line(40), 1.0, 1e-5);

    fft.average(linear, 2);
    fft.run(tone(512, 40, std::sqrt(2.0 * 3)));
    fft.run(tone(512, 40, std::sqrt(2.0 * 5)));
    EXPECT_NEAR(fft.line(40), 4.0, 1e-5);
}

} // namespace
