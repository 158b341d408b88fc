#include "charts/SpectrogramColumnRing.h"

#include <algorithm>

namespace sonvarex::ui {

SpectrogramColumnRing::SpectrogramColumnRing(int capacity) : capacity_(std::max(capacity, 1))
{}

int SpectrogramColumnRing::slotOf(std::int64_t column) const
{
    return static_cast<int>(((column % capacity_) + capacity_) % capacity_);
}

std::int64_t SpectrogramColumnRing::oldest() const
{
    return newest_ ? *newest_ - capacity_ + 1 : 0;
}

int SpectrogramColumnRing::slotAt(std::int64_t offset) const
{
    return newest_ ? slotOf(oldest() + offset) : static_cast<int>(offset);
}

std::optional<SpectrogramColumnRing::Columns> SpectrogramColumnRing::advanceTo(std::int64_t last)
{
    if (newest_ && last <= *newest_)
        return std::nullopt;
    const std::int64_t first = newest_ ? std::max(*newest_ + 1, last - capacity_ + 1) : last - capacity_ + 1;
    newest_ = last;
    return Columns{first, last};
}

} // namespace sonvarex::ui
