#pragma once
// The core's timers on the Qt event loop.

#include <QObject>
#include <map>
#include <memory>

#include "engine/Scheduler.h"

class QTimer;

namespace sonvarex::ui {

class QtScheduler : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject* parent = nullptr);
    // Pending tasks never run after the scheduler is gone.
    ~QtScheduler() override;

    TaskId schedule(std::chrono::milliseconds delay, Task task) override;
    TaskId schedulePeriodic(std::chrono::milliseconds period, Task task) override;
    void cancel(TaskId id) override;

    std::size_t pendingCount() const { return timers.size(); }

private:
    TaskId start(std::chrono::milliseconds interval, bool periodic, Task task);

    std::map<TaskId, QTimer*> timers;
    TaskId nextId = 1;
};

} // namespace sonvarex::ui
