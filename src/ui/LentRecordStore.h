#pragma once
// The session's record store for the engine's interfaces that hold it by shared pointer (a live analysis and
// its recorder). The pointer owns nothing: AppSession holds the store and the root window holds the session,
// which outlives every page, every analysis a page runs and every recording it stores. A store of shorter life
// must not be lent this way, since nothing would keep it alive for the holders.

#include <memory>

#include "storage/RecordStore.h"

namespace sonvarex::ui {

inline std::shared_ptr<RecordStore> lentRecordStore(RecordStore& store)
{
    return std::shared_ptr<RecordStore>(std::shared_ptr<RecordStore>(), &store);
}

} // namespace sonvarex::ui
