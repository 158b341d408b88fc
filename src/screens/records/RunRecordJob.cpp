/*
 * Runs a stepped job for a page and tells whether the page may still report its outcome.
 */
#include "screens/records/RunRecordJob.h"

#include <QPointer>

#include "forms/SteppedJobRun.h"

namespace sonvarex::ui {

bool runRecordJob(Page& page, const QString& title, const QString& message, SteppedJob& job,
                  const std::function<void()>& start)
{
    QPointer<Page> self(&page);
    const SteppedJobRun run = runSteppedJob(&page, page.context(), title, message, job, [&] {
        start();
        return true;
    });
    // self turns null if the page was destroyed during the run.
    return self && run.started;
}

} // namespace sonvarex::ui
