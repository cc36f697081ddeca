#include "Global Declarations/RKAsynchrnousWait.h"

#include <QEventLoop>
#include <QMetaObject>

void RKAsynchrnousWait::wait()
{
    QEventLoop loop;
    {
        std::lock_guard<std::mutex> hold(mLock);
        if (mShouldStopWaiting)
            return;
        mLoop = &loop;
    }
    // A stop that comes between here and exec() is a queued quit the loop serves first.
    loop.exec();
    std::lock_guard<std::mutex> hold(mLock);
    mLoop = nullptr;
}

void RKAsynchrnousWait::stopWaiting()
{
    std::lock_guard<std::mutex> hold(mLock);
    mShouldStopWaiting = true;
    if (mLoop)
        QMetaObject::invokeMethod(mLoop, &QEventLoop::quit, Qt::QueuedConnection);
}
