/*
 * Maps an analysis kind to the processing chain its page analyses with and the mode its recorder
 * takes.
 */
#include "screens/measurement/AnalysisKinds.h"

#include <stdexcept>

namespace sonvarex::ui {

ChainKind chainKindOf(AnalysisKind kind)
{
    switch (kind) {
    case AnalysisKind::acoustic:
        return ChainKind::Acoustic;
    case AnalysisKind::vibration:
        return ChainKind::Vibration;
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    throw std::invalid_argument("no chain for this analysis kind");
}

RecordAppMode recordModeOf(AnalysisKind kind)
{
    switch (kind) {
    case AnalysisKind::acoustic:
        return RecordAppMode::Acoustic;
    case AnalysisKind::vibration:
        return RecordAppMode::Vibration;
    }
    throw std::invalid_argument("no record mode for this analysis kind");
}

} // namespace sonvarex::ui
