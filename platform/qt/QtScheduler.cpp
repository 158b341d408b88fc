#include "qt/QtScheduler.h"

#include <QTimer>
#include <utility>

namespace sonvarex::ui {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

QtScheduler::~QtScheduler()
{
    for (auto& [id, timer] : timers)
        delete timer;
}

Scheduler::TaskId QtScheduler::schedule(std::chrono::milliseconds delay, Task task)
{
    return start(delay, false, std::move(task));
}

Scheduler::TaskId QtScheduler::schedulePeriodic(std::chrono::milliseconds period, Task task)
{
    return start(period, true, std::move(task));
}

void QtScheduler::cancel(TaskId id)
{
    const auto found = timers.find(id);
    if (found == timers.end())
        return;
    found->second->stop();
    // The task may be cancelling itself from inside its own timeout.
    found->second->deleteLater();
    timers.erase(found);
}

Scheduler::TaskId QtScheduler::start(std::chrono::milliseconds interval, bool periodic, Task task)
{
    const TaskId id = nextId++;
    auto* timer = new QTimer;
    timer->setSingleShot(!periodic);
    timer->setInterval(interval);
    timer->setTimerType(Qt::PreciseTimer);
    // The task lives in the timer's connection, so it stays valid while it runs even if it cancels itself.
    connect(timer, &QTimer::timeout, timer, [this, id, periodic, task = std::move(task)] {
        if (!periodic)
            cancel(id);
        task();
    });
    timers.emplace(id, timer);
    timer->start();
    return id;
}

} // namespace sonvarex::ui

#include "moc_QtScheduler.cpp"
