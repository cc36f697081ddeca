#include "Platform/Foundation/MainThread.h"

#include "Platform/Foundation/FoundationLogging.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

bool isMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void onMainThread(std::function<void()> fn, bool wait)
{
    if (!fn)
        return;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        // Nothing to queue to (before the application object exists or after it is gone).
        qCWarning(lcFoundation) << "No application object: running main-thread work on the calling thread";
        fn();
        return;
    }
    if (wait && QThread::currentThread() == application->thread()) {
        fn();
        return;
    }
    // Qt may free the posted call on this thread, after the main thread ran it; so the task is emptied
    // where it runs, and what it captured (often the last reference to an object) ends there.
    QMetaObject::invokeMethod(
        application,
        [task = std::move(fn)]() mutable {
            std::function<void()> run;
            run.swap(task);
            run();
        },
        wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace platform
