#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// Tells once, from the event loop, that a process has ended: as soon as it ends, or on the next turn of
// the loop when it is not running (or no process is named). Dropping the watch ends it untold; not from
// inside its own telling. Main thread only.
class ProcessEndWatch : public QObject {
public:
    static std::unique_ptr<ProcessEndWatch> watch(qint64 processId, std::function<void()> ended);
    ~ProcessEndWatch() override;

private:
    explicit ProcessEndWatch(std::function<void()> ended);
    void tell();

    std::function<void()> mEnded;
    int mDescriptor = -1;
    QSocketNotifier *mNotifier = nullptr;
};

} // namespace platform
