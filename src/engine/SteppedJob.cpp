#include "engine/SteppedJob.h"

namespace sonvarex {

SteppedJob::~SteppedJob() = default;

std::string SteppedJob::statusText(const AppLocalizations&) const
{
    return {};
}

} // namespace sonvarex
