#pragma once
// The live analysis of the acoustic page: always at the device rate, without calculus.

#include <utility>

#include "engine/analysis/LiveAnalysis.h"

namespace sonvarex {

class AcousticLiveAnalysis : public LiveAnalysis {
public:
    AcousticLiveAnalysis(SensorPtr sensor, std::shared_ptr<LiveAnalysisRecorder> recorder, ChainKind chainKind,
                         std::shared_ptr<RecordStore> recordStore, Scheduler& scheduler,
                         ChainFactory chainFactory = {})
        : LiveAnalysis(std::move(sensor), std::move(recorder), chainKind, std::move(recordStore), scheduler,
                       std::move(chainFactory), RateRule::Fixed)
    {
    }
};

} // namespace sonvarex
