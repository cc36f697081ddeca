#include "NetworkInteraction/RKRequestOperation.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace {
bool isActive(quint64 status)
{
    return status == RKRequest::NotStarted || status == RKRequest::Running;
}
} // namespace

void RKRequestOperation::run()
{
    if (!mRequest || !isActive(mRequest->status()))
        return;
    mRequest->performRequest();
    QEventLoop loop;
    qint64 previousTurnMs = 500;
    while (isActive(mRequest->status())) {
        // A thread with nothing to serve returns at once; keep it from spinning.
        if (previousTurnMs < 250)
            QThread::usleep(50000);
        QElapsedTimer turn;
        turn.start();
        loop.processEvents(QEventLoop::AllEvents, 500);
        previousTurnMs = turn.elapsed();
    }
}
