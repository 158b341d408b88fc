#include "engine/analysis/SlidingWindow.h"

#include <algorithm>
#include <cmath>

namespace sonvarex {

void SlidingWindow::reset(std::int64_t newLength)
{
    length = std::max<std::int64_t>(newLength, 0);
    ring.assign(static_cast<std::size_t>(length), 0.0);
    clear();
}

void SlidingWindow::clear()
{
    count = 0;
    next = 0;
    sinceRecount = 0;
    sum = sumSquares = 0;
    maxQueue.clear();
    minQueue.clear();
}

void SlidingWindow::push(double x)
{
    if (length == 0)
        return;
    const auto slot = static_cast<std::size_t>(next % length);
    const double old = ring[slot];
    if (count == length) {
        if (tracked & sums)
            sum -= old;
        if (tracked & squares)
            sumSquares -= static_cast<long double>(old) * old;
    } else {
        ++count;
    }
    ring[slot] = x;
    if (tracked & sums)
        sum += x;
    if (tracked & squares)
        sumSquares += static_cast<long double>(x) * x;

    if (tracked & extremes) {
        const std::int64_t oldest = next - count + 1;
        while (!maxQueue.empty() && maxQueue.back().value <= x)
            maxQueue.pop_back();
        maxQueue.push_back({next, x});
        while (maxQueue.front().index < oldest)
            maxQueue.pop_front();
        while (!minQueue.empty() && minQueue.back().value >= x)
            minQueue.pop_back();
        minQueue.push_back({next, x});
        while (minQueue.front().index < oldest)
            minQueue.pop_front();
    }
    ++next;

    if ((tracked & (sums | squares)) && ++sinceRecount >= length)
        recount();
}

void SlidingWindow::recount()
{
    sum = sumSquares = 0;
    for (std::int64_t i = next - count; i < next; ++i) {
        const double v = ring[static_cast<std::size_t>(i % length)];
        sum += v;
        sumSquares += static_cast<long double>(v) * v;
    }
    sinceRecount = 0;
}

double SlidingWindow::mean() const
{
    return static_cast<double>(sum / count);
}

double SlidingWindow::rms() const
{
    return std::sqrt(static_cast<double>(std::max<long double>(sumSquares, 0) / count));
}

} // namespace sonvarex
