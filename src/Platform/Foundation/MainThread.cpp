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
    QMetaObject::invokeMethod(application, std::move(fn),
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace platform
