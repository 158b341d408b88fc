#include "charts/SpectrogramColorMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace sonvarex::ui {

QCPColorGradient perceptualGradient()
{
    // Nine even samples of a palette whose lightness rises evenly from end to end, so equal steps of level read
    // as equal steps of colour, also in grey.
    static constexpr std::array<QRgb, 9> stops{0x440154, 0x482475, 0x414487, 0x355f8d, 0x2a788e,
                                               0x21918c, 0x22a884, 0x7ad151, 0xfde725};
    QCPColorGradient gradient;
    QMap<double, QColor> colours;
    for (std::size_t i = 0; i < stops.size(); ++i)
        colours.insert(static_cast<double>(i) / static_cast<double>(stops.size() - 1), QColor::fromRgb(stops[i]));
    gradient.setColorStops(colours);
    gradient.setColorInterpolation(QCPColorGradient::ciRGB);
    gradient.setLevelCount(256);
    gradient.setNanHandling(QCPColorGradient::nhLowestColor);
    return gradient;
}

SpectrogramColorMap::SpectrogramColorMap(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPColorMap(keyAxis, valueAxis)
{
    setGradient(perceptualGradient());
    setInterpolate(false);
    // The outer cells whole: the axes end where the first and last cells do, not at their centres.
    setTightBoundary(false);
}

void SpectrogramColorMap::setGrid(int columns, int rows, const QCPRange& keys, const QCPRange& values)
{
    data()->setSize(columns, rows);
    data()->setRange(keys, values);
    data()->fill(std::nan(""));
    pending.clear();
    isPending.assign(static_cast<std::size_t>(std::max(columns, 0)), 0);
    recolourAll = true;
    first = 0;
    shownFirst = 0;
}

void SpectrogramColorMap::setFirstColumn(int column)
{
    const int columns = data()->keySize();
    first = columns > 0 ? ((column % columns) + columns) % columns : 0;
}

void SpectrogramColorMap::setColumn(int column, std::span<const float> levels)
{
    const int rows = data()->valueSize();
    if (column < 0 || column >= data()->keySize())
        return;
    for (int r = 0; r < rows; ++r) {
        const double level = r < static_cast<int>(levels.size()) ? levels[static_cast<std::size_t>(r)] : NAN;
        // The gradient's index of an infinite level would be no integer: it takes the lowest colour as NaN does.
        data()->setCell(column, r, std::isfinite(level) ? level : std::nan(""));
    }
    if (!isPending[static_cast<std::size_t>(column)]) {
        isPending[static_cast<std::size_t>(column)] = 1;
        pending.push_back(column);
    }
}

void SpectrogramColorMap::setLevelScale(double top, double range)
{
    setDataRange(QCPRange(top - range, top));
}

void SpectrogramColorMap::updateMapImage()
{
    const int columns = mMapData->keySize();
    const int rows = mMapData->valueSize();
    // The image holds one pixel per cell only without oversampling (grids of more than 100 cells a side) and with
    // time across; any other case, or a change of what every cell's colour depends on, takes the whole recolour.
    const bool whole = recolourAll || mMapImageInvalidated || !mKeyAxis ||
                       mKeyAxis->orientation() != Qt::Horizontal || mMapImage.size() != QSize(columns, rows);
    // Turns every scan line left by shift columns: image column x shows data column (x + first) mod columns.
    const auto turn = [&](int shift) {
        if (shift == 0 || columns < 2)
            return;
        for (int y = 0; y < rows; ++y) {
            auto* line = reinterpret_cast<QRgb*>(mMapImage.scanLine(y));
            std::rotate(line, line + shift, line + columns);
        }
    };
    if (whole) {
        QCPColorMap::updateMapImage();
        if (mMapImage.size() == QSize(columns, rows))
            turn(first);
        shownFirst = first;
        recolourAll = false;
        coloured = columns;
    } else {
        turn(((first - shownFirst) % columns + columns) % columns);
        shownFirst = first;
        columnValues.resize(static_cast<std::size_t>(rows));
        columnColours.resize(static_cast<std::size_t>(rows));
        for (const int column : pending) {
            for (int r = 0; r < rows; ++r)
                columnValues[static_cast<std::size_t>(r)] = mMapData->cell(column, r);
            mGradient.colorize(columnValues.data(), mDataRange, columnColours.data(), rows, 1,
                               mDataScaleType == QCPAxis::stLogarithmic);
            // Scan lines count from the top, rows from the bottom.
            for (int r = 0; r < rows; ++r)
                reinterpret_cast<QRgb*>(mMapImage.scanLine(rows - 1 - r))[(column - first + columns) % columns] =
                    columnColours[static_cast<std::size_t>(r)];
        }
        coloured = static_cast<int>(pending.size());
    }
    for (const int column : pending)
        isPending[static_cast<std::size_t>(column)] = 0;
    pending.clear();
    mMapImageInvalidated = false;
}

} // namespace sonvarex::ui

#include "moc_SpectrogramColorMap.cpp"
