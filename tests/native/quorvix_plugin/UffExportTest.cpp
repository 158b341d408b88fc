// The UFF entries write dataset 58 files that a fixed-width reader gets back field by field.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/UnitRegistry.h"
#include "quorvix_plugin.h"

namespace {

namespace fs = std::filesystem;

// One dataset 58 as a reader of the format sees it.
struct Axis {
    int dataType = -1;
    int lengthExponent = -1;
    int forceExponent = -1;
    int temperatureExponent = -1;
    std::string label;
    std::string unitLabel;
};

struct Dataset {
    std::vector<std::string> idLines;
    int functionType = -1;
    int functionId = -1;
    int version = -1;
    int loadCase = -1;
    std::string responseName;
    int responseNode = -1;
    int responseDirection = -1;
    std::string referenceName;
    int referenceNode = -1;
    int referenceDirection = -1;
    int ordinateType = -1;
    long long count = -1;
    int evenSpacing = -1;
    double abscissaMinimum = -1;
    double abscissaIncrement = -1;
    double zValue = -1;
    Axis abscissa, ordinate, denominator, zAxis;
    std::vector<double> values;
};

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Fixed-width fields, read at the columns the format gives them; a field must hold a whole number.
class Line {
public:
    Line(std::string text, std::size_t width) : text(std::move(text))
    {
        if (this->text.size() != width)
            throw std::runtime_error("line of " + std::to_string(this->text.size()) + " characters, not "
                                     + std::to_string(width) + ": [" + this->text + "]");
    }
    long long integer(std::size_t width)
    {
        const std::string f = trimmed(take(width));
        std::size_t used = 0;
        const long long value = std::stoll(f, &used);
        if (used != f.size())
            throw std::runtime_error("not an integer: " + f);
        return value;
    }
    // An Ew.d field: a mantissa of one digit, a point and d digits, then E and a signed two-digit exponent.
    double real(std::size_t width, std::size_t digits)
    {
        const std::string f = take(width);
        const std::string t = trimmed(f);
        if (t.size() < digits + 6 || t[t.size() - 4] != 'E' || t[t.size() - 5 - digits] != '.')
            throw std::runtime_error("not E" + std::to_string(width) + "." + std::to_string(digits) + ": [" + f + "]");
        return std::stod(t);
    }
    std::string text_(std::size_t width) { return take(width); }
    void blank(std::size_t width)
    {
        if (take(width) != std::string(width, ' '))
            throw std::runtime_error("no blank where the format has one");
    }

private:
    std::string take(std::size_t width)
    {
        if (at + width > text.size())
            throw std::runtime_error("field past the end of the line");
        const std::string f = text.substr(at, width);
        at += width;
        return f;
    }
    std::string text;
    std::size_t at = 0;
};

Axis readAxis(const std::string& text)
{
    Line line(text, 67); // I10, 3I5, 2(1X, 20A1)
    Axis axis;
    axis.dataType = static_cast<int>(line.integer(10));
    axis.lengthExponent = static_cast<int>(line.integer(5));
    axis.forceExponent = static_cast<int>(line.integer(5));
    axis.temperatureExponent = static_cast<int>(line.integer(5));
    line.blank(1);
    axis.label = line.text_(20);
    line.blank(1);
    axis.unitLabel = line.text_(20);
    return axis;
}

std::vector<Dataset> readUff(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            throw std::runtime_error("carriage return in a line");
        lines.push_back(line);
    }
    std::size_t at = 0;
    auto next = [&]() -> const std::string& {
        if (at >= lines.size())
            throw std::runtime_error("file ends inside a dataset");
        return lines[at++];
    };
    std::vector<Dataset> datasets;
    while (at < lines.size()) {
        if (next() != "    -1" || next() != "    58")
            throw std::runtime_error("no dataset 58 opening at line " + std::to_string(at));
        Dataset d;
        for (int i = 0; i < 5; ++i)
            d.idLines.push_back(next());
        Line r6(next(), 80); // 2(I5, I10), 2(1X, 10A1, I10, I4)
        d.functionType = static_cast<int>(r6.integer(5));
        d.functionId = static_cast<int>(r6.integer(10));
        d.version = static_cast<int>(r6.integer(5));
        d.loadCase = static_cast<int>(r6.integer(10));
        r6.blank(1);
        d.responseName = r6.text_(10);
        d.responseNode = static_cast<int>(r6.integer(10));
        d.responseDirection = static_cast<int>(r6.integer(4));
        r6.blank(1);
        d.referenceName = r6.text_(10);
        d.referenceNode = static_cast<int>(r6.integer(10));
        d.referenceDirection = static_cast<int>(r6.integer(4));
        Line r7(next(), 69); // 3I10, 3E13.5
        d.ordinateType = static_cast<int>(r7.integer(10));
        d.count = r7.integer(10);
        d.evenSpacing = static_cast<int>(r7.integer(10));
        d.abscissaMinimum = r7.real(13, 5);
        d.abscissaIncrement = r7.real(13, 5);
        d.zValue = r7.real(13, 5);
        d.abscissa = readAxis(next());
        d.ordinate = readAxis(next());
        d.denominator = readAxis(next());
        d.zAxis = readAxis(next());
        // Double precision (data type 4), 4E20.12: full lines of four values, the last line holding the rest.
        if (d.ordinateType != 4)
            throw std::runtime_error("ordinate data type " + std::to_string(d.ordinateType) + ", not 4");
        while (static_cast<long long>(d.values.size()) < d.count) {
            const long long left = d.count - static_cast<long long>(d.values.size());
            const std::size_t onLine = static_cast<std::size_t>(std::min<long long>(left, 4));
            Line values(next(), 20 * onLine);
            for (std::size_t i = 0; i < onLine; ++i)
                d.values.push_back(values.real(20, 12));
        }
        if (next() != "    -1")
            throw std::runtime_error("dataset not closed after its values");
        datasets.push_back(std::move(d));
    }
    return datasets;
}

class UffExport : public ::testing::Test {
protected:
    UffExport()
        : folder(fs::temp_directory_path() / ("sonvarex-uff-" + std::to_string(getpid()) + "-"
                                              + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~UffExport() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path file(const std::string& name) const { return folder / name; }

    const fs::path folder;
};

// Within E13.5: half a unit of the sixth significant digit.
void expectWithinE135(double read, double written)
{
    EXPECT_LE(std::abs(read - written), 5.000001e-6 * std::abs(written)) << read << " for " << written;
}

// What the exported values must hold: the float the data entry took, within 1e-7 of its value.
void expectWithinFloat(double read, float written)
{
    EXPECT_LE(std::abs(read - static_cast<double>(written)), 1e-7 * std::abs(static_cast<double>(written)))
        << read << " for " << written;
}

bool begin(void* context, double rate, std::uint64_t frames, const char* unit, const char* name)
{
    return UffExportSignalBegin(context, rate, frames, unit, name, "", 2024, 3, 5, 7, 8, 9);
}

TEST_F(UffExport, TwoSignalsReadBackFieldByField)
{
    const fs::path path = file("two.uff");
    void* uff = CreateUffExportContext(path.c_str(), true);
    ASSERT_NE(uff, nullptr);

    // Magnitudes from 1e-10 to 1e9, both signs and zero, over three data calls that cross line ends.
    std::vector<float> first(20);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        first[i] = static_cast<float>(sign * 1.2345678 * std::pow(10.0, static_cast<double>(i) - 10.0));
    }
    first[10] = 0.0f;
    ASSERT_TRUE(UffExportSignalBegin(uff, 48000.0, 20, "g", "Ch1", "", 2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(UffExportSignalData(uff, first.data(), 7), 7);
    EXPECT_EQ(UffExportSignalData(uff, first.data() + 7, 6), 6);
    EXPECT_EQ(UffExportSignalData(uff, first.data() + 13, 7), 7);
    ASSERT_TRUE(UffExportSignalEnd(uff));

    // Fewer values than announced: the count states the nine that arrived.
    std::vector<float> second(9);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<float>(std::sin(0.7 * static_cast<double>(i)) * 94.0);
    ASSERT_TRUE(UffExportSignalBegin(uff, 51200.0, 100, "Pa", "Ch2", "", 1999, 12, 31, 23, 59, 59));
    EXPECT_EQ(UffExportSignalData(uff, second.data(), 9), 9);
    ASSERT_TRUE(UffExportSignalEnd(uff));
    ReleaseUffExportContext(uff);

    const std::vector<Dataset> datasets = readUff(path);
    ASSERT_EQ(datasets.size(), 2u);
    struct Expected {
        std::string name;
        std::string date;
        double rate;
        int ordinateType;
        int lengthExponent;
        int forceExponent;
        std::string label;
        std::string unit;
        const std::vector<float>* values;
    };
    const Expected expected[] = {
        {"Ch1", "05-Mar-24 07:08:09", 48000.0, 12, 1, 0, "Acceleration", "g", &first},
        {"Ch2", "31-Dec-99 23:59:59", 51200.0, 15, -2, 1, "Pressure", "Pa", &second},
    };
    for (std::size_t k = 0; k < datasets.size(); ++k) {
        SCOPED_TRACE(k);
        const Dataset& d = datasets[k];
        const Expected& e = expected[k];
        EXPECT_EQ(d.idLines, (std::vector<std::string>{e.name, "NONE", e.date, "NONE", "NONE"}));
        EXPECT_EQ(d.functionType, 1);
        EXPECT_EQ(d.functionId, static_cast<int>(k) + 1);
        EXPECT_EQ(d.version, 0);
        EXPECT_EQ(d.loadCase, 0);
        EXPECT_EQ(trimmed(d.responseName), e.name);
        EXPECT_EQ(d.responseNode, static_cast<int>(k) + 1);
        EXPECT_EQ(d.responseDirection, 0);
        EXPECT_EQ(trimmed(d.referenceName), "NONE");
        EXPECT_EQ(d.referenceNode, 0);
        EXPECT_EQ(d.referenceDirection, 0);

        EXPECT_EQ(d.ordinateType, 4);
        EXPECT_EQ(d.count, static_cast<long long>(e.values->size()));
        EXPECT_EQ(d.evenSpacing, 1);
        EXPECT_EQ(d.abscissaMinimum, 0.0);
        expectWithinE135(d.abscissaIncrement, 1.0 / e.rate);
        EXPECT_EQ(d.zValue, 0.0);

        EXPECT_EQ(d.abscissa.dataType, 17);
        EXPECT_EQ(d.abscissa.lengthExponent, 0);
        EXPECT_EQ(d.abscissa.forceExponent, 0);
        EXPECT_EQ(d.abscissa.temperatureExponent, 0);
        EXPECT_EQ(trimmed(d.abscissa.label), "Time");
        EXPECT_EQ(trimmed(d.abscissa.unitLabel), "s");
        EXPECT_EQ(d.ordinate.dataType, e.ordinateType);
        EXPECT_EQ(d.ordinate.lengthExponent, e.lengthExponent);
        EXPECT_EQ(d.ordinate.forceExponent, e.forceExponent);
        EXPECT_EQ(d.ordinate.temperatureExponent, 0);
        EXPECT_EQ(trimmed(d.ordinate.label), e.label);
        EXPECT_EQ(trimmed(d.ordinate.unitLabel), e.unit);
        for (const Axis* axis : {&d.denominator, &d.zAxis}) {
            EXPECT_EQ(axis->dataType, 0);
            EXPECT_EQ(axis->lengthExponent + axis->forceExponent + axis->temperatureExponent, 0);
            EXPECT_EQ(trimmed(axis->label), "NONE");
            EXPECT_EQ(trimmed(axis->unitLabel), "NONE");
        }

        ASSERT_EQ(d.values.size(), e.values->size());
        for (std::size_t i = 0; i < d.values.size(); ++i)
            expectWithinFloat(d.values[i], (*e.values)[i]);
    }
}

TEST_F(UffExport, TheOrdinateTypeFollowsTheUnitsQuantity)
{
    struct Case {
        const char* unit;
        int dataType;
        const char* unitLabel;
    };
    const Case cases[] = {{"g", 12, "g"},          {"m/s^2", 12, "m/s^2"}, {"mm/s", 11, "mm/s"}, {"km/h", 11, "km/h"},
                          {"g*s", 11, "g*s"},      {"um", 8, "um"},        {"g*s^2", 8, "g*s^2"}, {"m", 8, "m"},
                          {"uPa", 15, "uPa"},      {"MPa", 15, "MPa"},     {"V", 0, "V"},         {"kgf", 0, "kgf"},
                          {"dB", 0, "dB"},         {"furlong", 0, "furlong"}, {"", 0, "NONE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const fs::path path = file("unit.uff");
        void* uff = CreateUffExportContext(path.c_str(), true);
        ASSERT_NE(uff, nullptr);
        const float value = 1.5f;
        ASSERT_TRUE(begin(uff, 1000.0, 1, c.unit, "Ch1"));
        ASSERT_EQ(UffExportSignalData(uff, &value, 1), 1);
        ASSERT_TRUE(UffExportSignalEnd(uff));
        ReleaseUffExportContext(uff);
        const std::vector<Dataset> datasets = readUff(path);
        ASSERT_EQ(datasets.size(), 1u);
        EXPECT_EQ(datasets[0].ordinate.dataType, c.dataType);
        EXPECT_EQ(trimmed(datasets[0].ordinate.unitLabel), c.unitLabel);
    }
}

// The application offers its units from the unit registry and the export is handed their names: every linear
// unit it offers is written as its quantity, never as "NONE"; only the decibel level is no linear quantity.
TEST_F(UffExport, EveryUnitOfTheRegistryIsWrittenAsItsQuantity)
{
    const auto& registry = sonvarex::unitRegistry();
    ASSERT_FALSE(registry.unitsByName.empty());
    for (const auto& [name, unit] : registry.unitsByName) {
        SCOPED_TRACE(name);
        const fs::path path = file("unit.uff");
        void* uff = CreateUffExportContext(path.c_str(), true);
        ASSERT_NE(uff, nullptr);
        const float value = 1.5f;
        ASSERT_TRUE(begin(uff, 1000.0, 1, name.c_str(), "Ch1"));
        ASSERT_EQ(UffExportSignalData(uff, &value, 1), 1);
        ASSERT_TRUE(UffExportSignalEnd(uff));
        ReleaseUffExportContext(uff);
        const std::vector<Dataset> datasets = readUff(path);
        ASSERT_EQ(datasets.size(), 1u);
        std::string label = trimmed(datasets[0].ordinate.label);
        if (!unit.linear) {
            EXPECT_EQ(label, "NONE");
            continue;
        }
        for (char& c : label)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(label, unit.quantity);
    }
}

TEST_F(UffExport, TheCountStatesTheValuesThatArrived)
{
    struct Case {
        std::uint64_t announced;
        int written;
    };
    // Short, exact on a line end, none at all, and more than announced.
    for (const Case& c : {Case{100, 9}, Case{12, 12}, Case{0, 0}, Case{30, 0}, Case{2, 5}}) {
        SCOPED_TRACE(c.announced);
        const fs::path path = file("count.uff");
        void* uff = CreateUffExportContext(path.c_str(), true);
        ASSERT_NE(uff, nullptr);
        ASSERT_TRUE(begin(uff, 1000.0, c.announced, "g", "Ch1"));
        std::vector<float> values(static_cast<std::size_t>(c.written));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i) + 0.5f;
        EXPECT_EQ(UffExportSignalData(uff, values.data(), c.written), c.written);
        ASSERT_TRUE(UffExportSignalEnd(uff));
        ReleaseUffExportContext(uff);
        const std::vector<Dataset> datasets = readUff(path);
        ASSERT_EQ(datasets.size(), 1u);
        EXPECT_EQ(datasets[0].count, c.written);
        ASSERT_EQ(datasets[0].values.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(datasets[0].values[i], values[i]);
    }
}

TEST_F(UffExport, ReleasingWithASignalOpenClosesItsDataset)
{
    const fs::path path = file("open.uff");
    void* uff = CreateUffExportContext(path.c_str(), true);
    ASSERT_NE(uff, nullptr);
    const float values[] = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(begin(uff, 1000.0, 10, "g", "Ch1"));
    ASSERT_EQ(UffExportSignalData(uff, values, 3), 3);
    // A second begin closes the first signal too.
    ASSERT_TRUE(begin(uff, 1000.0, 10, "g", "Ch2"));
    ASSERT_EQ(UffExportSignalData(uff, values, 2), 2);
    ReleaseUffExportContext(uff);
    const std::vector<Dataset> datasets = readUff(path);
    ASSERT_EQ(datasets.size(), 2u);
    EXPECT_EQ(datasets[0].values, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(datasets[1].values, (std::vector<double>{1.0, 2.0}));
}

TEST_F(UffExport, RefusesWhatItCannotWrite)
{
    EXPECT_EQ(CreateUffExportContext((folder / "missing" / "x.uff").c_str(), true), nullptr);
    EXPECT_EQ(CreateUffExportContext("", true), nullptr);
    EXPECT_EQ(CreateUffExportContext(nullptr, true), nullptr);

    // A null context does nothing.
    const float value = 1.0f;
    EXPECT_FALSE(begin(nullptr, 1000.0, 1, "g", "Ch1"));
    EXPECT_EQ(UffExportSignalData(nullptr, &value, 1), 0);
    EXPECT_FALSE(UffExportSignalEnd(nullptr));
    ReleaseUffExportContext(nullptr);

    const fs::path path = file("refused.uff");
    void* uff = CreateUffExportContext(path.c_str(), true);
    ASSERT_NE(uff, nullptr);
    EXPECT_EQ(UffExportSignalData(uff, &value, 1), 0);
    EXPECT_FALSE(UffExportSignalEnd(uff));
    EXPECT_FALSE(begin(uff, 0.0, 1, "g", "Ch1"));
    EXPECT_FALSE(begin(uff, std::nan(""), 1, "g", "Ch1"));
    EXPECT_FALSE(begin(uff, 1000.0, 10'000'000'000ULL, "g", "Ch1"));
    EXPECT_FALSE(UffExportSignalBegin(uff, 1000.0, 1, "g", "Ch1", "", 2024, 13, 5, 7, 8, 9));
    EXPECT_FALSE(UffExportSignalBegin(uff, 1000.0, 1, "g", "Ch1", "", 2024, 3, 5, 24, 8, 9));
    ASSERT_TRUE(UffExportSignalBegin(uff, 1000.0, 1, nullptr, nullptr, nullptr, 2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(UffExportSignalData(uff, nullptr, 1), 0);
    EXPECT_EQ(UffExportSignalData(uff, &value, -1), 0);
    EXPECT_TRUE(UffExportSignalEnd(uff));
    EXPECT_FALSE(UffExportSignalEnd(uff));
    ReleaseUffExportContext(uff);

    // Only the accepted signal is in the file, with no values.
    const std::vector<Dataset> datasets = readUff(path);
    ASSERT_EQ(datasets.size(), 1u);
    EXPECT_EQ(datasets[0].count, 0);
    EXPECT_EQ(datasets[0].idLines[0], "NONE");
    EXPECT_EQ(datasets[0].idLines[1], "NONE");
    EXPECT_EQ(trimmed(datasets[0].responseName), "NONE");
}

TEST_F(UffExport, TextsKeepTheirFieldsAndLines)
{
    const fs::path path = file("texts.uff");
    void* uff = CreateUffExportContext(path.c_str(), true);
    ASSERT_NE(uff, nullptr);
    const std::string longName = "Kanal mit einem sehr langen Namen, der " + std::string(60, 'x');
    ASSERT_TRUE(UffExportSignalBegin(uff, 1000.0, 0, "a unit far longer than twenty", longName.c_str(),
                                     "two\nlines", 2024, 3, 5, 7, 8, 9));
    ASSERT_TRUE(UffExportSignalEnd(uff));
    ReleaseUffExportContext(uff);
    const std::vector<Dataset> datasets = readUff(path);
    ASSERT_EQ(datasets.size(), 1u);
    EXPECT_EQ(datasets[0].idLines[0], longName.substr(0, 80));
    EXPECT_EQ(datasets[0].idLines[1], "two lines");
    EXPECT_EQ(datasets[0].responseName, "Kanal mit ");
    EXPECT_EQ(datasets[0].ordinate.unitLabel, "a unit far longer th");
}

// The format's ID lines are never blank: an empty text, or one of blanks and line breaks only, is written NONE.
TEST_F(UffExport, IdLinesAreNeverBlank)
{
    struct Case {
        const char* name;
        const char* description;
        const char* firstLine;
        const char* secondLine;
    };
    const Case cases[] = {{"Ch1", "", "Ch1", "NONE"},
                          {"", "", "NONE", "NONE"},
                          {"   ", "\n\t ", "NONE", "NONE"},
                          {"Ch2", "Run 1 of the pump", "Ch2", "Run 1 of the pump"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.description);
        const fs::path path = file("id.uff");
        void* uff = CreateUffExportContext(path.c_str(), true);
        ASSERT_NE(uff, nullptr);
        ASSERT_TRUE(UffExportSignalBegin(uff, 1000.0, 0, "g", c.name, c.description, 2024, 3, 5, 7, 8, 9));
        ASSERT_TRUE(UffExportSignalEnd(uff));
        ReleaseUffExportContext(uff);
        const std::vector<Dataset> datasets = readUff(path);
        ASSERT_EQ(datasets.size(), 1u);
        EXPECT_EQ(datasets[0].idLines,
                  (std::vector<std::string>{c.firstLine, c.secondLine, "05-Mar-24 07:08:09", "NONE", "NONE"}));
    }
}

} // namespace
