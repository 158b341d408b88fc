#pragma once
// Axis tickers whose labels come from a callback, and a fixed-step one for the grids the charts choose.

#include <qcustomplot.h>

#include <QString>
#include <functional>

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
inline QSharedPointer<QCPAxisTicker> fixedTicker(double step, TickLabel label,
                                                 QCPAxisTickerFixed::ScaleStrategy strategy =
                                                     QCPAxisTickerFixed::ssMultiples)
{
    auto* ticker = new LabelTicker<QCPAxisTickerFixed>(std::move(label));
    ticker->setTickStep(step);
    ticker->setScaleStrategy(strategy);
    return QSharedPointer<QCPAxisTicker>(ticker);
}

// Whether a tick sits on the axis's end (within rounding of the range).
inline bool isAtAxisEnd(double value, double lower, double upper)
{
    const double tolerance = 1e-9 * std::max(std::abs(upper - lower), 1e-300);
    return std::abs(value - lower) <= tolerance || std::abs(value - upper) <= tolerance;
}

} // namespace sonvarex::ui
