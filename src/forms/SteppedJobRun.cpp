#include "forms/SteppedJobRun.h"

#include <chrono>
#include <exception>

#include "forms/ProgressDialog.h"
#include "model/Console.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

SteppedJobRun runSteppedJob(QWidget* parent, UiContext& context, const QString& title, const QString& message,
                            SteppedJob& job, const std::function<bool()>& start)
{
    SteppedJobRun run;
    run.started = !start;
    bool first = true;
    const AppLocalizations& l = context.localizations();

    ProgressJob work;
    work.message = message;
    work.work = [&]() -> bool {
        if (first) {
            first = false;
            if (start) {
                if (run.cancelRequested)
                    return false;
                run.started = start();
                return run.started && !job.finished();
            }
        }
        if (!run.started)
            return false;
        // Said again before each step: a job may take a cancel only between its own steps.
        if (run.cancelRequested)
            job.cancel();
        job.step();
        // A job that works on threads of its own steps only to take what they made: as many as are ready
        // within a few milliseconds, so that the event loop still turns often.
        if (job.worksApart()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(8);
            while (!job.finished() && !run.cancelRequested && std::chrono::steady_clock::now() < until)
                job.step();
        }
        return !job.finished();
    };
    work.progress = [&] { return run.started ? job.progress() : 0.0; };
    work.cancel = [&] {
        run.cancelRequested = true;
        if (run.started)
            job.cancel();
    };
    work.status = [&] {
        const std::string words = job.statusText(l);
        return words.empty() ? message : toQString(words);
    };
    runProgressDialog(parent, context, title, std::move(work));

    if (run.started && !job.finished()) {
        run.interrupted = true;
        try {
            job.cancel();
            while (!job.finished())
                job.step();
        } catch (const std::exception& e) {
            // Not stepped further: the job's own end removes what it wrote.
            consoleLine(std::string("A job that was stopped failed: ") + e.what());
        } catch (...) {
            consoleLine("A job that was stopped failed.");
        }
    }
    run.outcome = run.started ? job.outcome() : JobStatus::Running;
    return run;
}

} // namespace sonvarex::ui
