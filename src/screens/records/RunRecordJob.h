#pragma once
// The whole-record analyses of the review page (the spectrogram, the details' sound levels) under a progress
// dialog over the page.

#include <QString>
#include <functional>

#include "engine/SteppedJob.h"
#include "ui/Page.h"

namespace sonvarex::ui {

// Runs the job, titled title with message: start opens its record's file in the first slice, so until then
// the bar shows 0 % and a cancel stops it; then a block a slice. The job has ended when this returns. False
// when it never started (a cancel came first) or the page went; true when the job's outcome is to be told.
bool runRecordJob(Page& page, const QString& title, const QString& message, SteppedJob& job,
                  const std::function<void()>& start);

} // namespace sonvarex::ui
