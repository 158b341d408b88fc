#pragma once
// Axis tickers whose labels come from a callback, a fixed-step one for the grids the charts choose, and the
// touched point of a graph.

#include <qcustomplot.h>

#include <QString>
#include <functional>

#include "charts/AxisArithmetic.h"

namespace sonvarex::ui {

using TickLabel = std::function<QString(double value)>;

template <class Base>
class LabelTicker : public Base {
public:
    explicit LabelTicker(TickLabel label) : label(std::move(label)) {}

protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return label ? label(tick) : QString(); }

private:
    TickLabel label;
};

// The library's own tick positions.
inline QSharedPointer<QCPAxisTicker> labelTicker(TickLabel label)
{
    return QSharedPointer<QCPAxisTicker>(new LabelTicker<QCPAxisTicker>(std::move(label)));
}

// Ticks every step; multiples of it when the range would hold too many.
inline QSharedPointer<QCPAxisTicker>
fixedTicker(double step, TickLabel label, QCPAxisTickerFixed::ScaleStrategy strategy = QCPAxisTickerFixed::ssMultiples)
{
    auto* ticker = new LabelTicker<QCPAxisTickerFixed>(std::move(label));
    ticker->setTickStep(step);
    ticker->setScaleStrategy(strategy);
    return QSharedPointer<QCPAxisTicker>(ticker);
}

// Ticks, and so grid lines, where logAxisTicks labels a log axis (the chart's coordinates are exponents).
class LogAxisTicker : public LabelTicker<QCPAxisTicker> {
public:
    using LabelTicker::LabelTicker;

protected:
    QVector<double> createTickVector(double, const QCPRange& range) override
    {
        const auto ticks = logAxisTicks(range.lower, range.upper);
        return QVector<double>(ticks.begin(), ticks.end());
    }
    QVector<double> createSubTickVector(int, const QVector<double>&) override { return {}; }
};

inline QSharedPointer<QCPAxisTicker> logTicker(TickLabel label)
{
    return QSharedPointer<QCPAxisTicker>(new LogAxisTicker(std::move(label)));
}

// Whether a tick sits on the axis's end (within rounding of the range).
inline bool isAtAxisEnd(double value, double lower, double upper)
{
    const double tolerance = 1e-9 * std::max(std::abs(upper - lower), 1e-300);
    return std::abs(value - lower) <= tolerance || std::abs(value - upper) <= tolerance;
}

// The point of a graph nearest to a key along x, within touch reach (10 pixels), or end.
template <class ToPixel>
QCPGraphDataContainer::const_iterator nearestAlongX(const QCPGraphDataContainer& data, double key, ToPixel toPixel,
                                                    double pixel)
{
    // The keys are sorted: the nearest is the first at or after the key, or the one before it.
    const auto after = data.findBegin(key, false);
    auto best = data.constEnd();
    double bestDistance = 10.0;
    const auto consider = [&](QCPGraphDataContainer::const_iterator it) {
        const double distance = std::abs(toPixel(it->key) - pixel);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = it;
        }
    };
    if (after != data.constBegin())
        consider(after - 1);
    if (after != data.constEnd())
        consider(after);
    return best;
}

} // namespace sonvarex::ui
