#include "Helper/RKCaptureHandOver.h"

#include "Capture/RKCaptureProtocols.h"
#include "Helper/HelperLogging.h"
#include "Platform/IPC/IpcConnection.h"

#include <QTimer>
#include <QVariantMap>

#include <algorithm>

void RKCaptureHandOver::handOver(const std::shared_ptr<platform::IpcConnection> &link,
                                 const QString &operation, const QVariantList &results, Finished finished)
{
    auto flight = std::make_shared<Flight>();
    flight->finished = std::move(finished);
    bool everyOneHasAnId = !results.isEmpty();
    for (const QVariant &entry : results) {
        const QString id = entry.toMap().value(kCaptureHandOverId).toString();
        if (id.isEmpty())
            everyOneHasAnId = false;
        else
            flight->ids.append(id);
    }
    mFlights.push_back(flight);
    if (!link) {
        QTimer::singleShot(0, &mContext, [this, flight] { settle(flight, Outcome::NotTaken); });
        return;
    }
    // The answer comes when the main application has made its documents; how long that takes is its
    // own affair once it has taken the captures, so the call itself waits as long as the link lives.
    // The answer may come when this has gone (the helper quitting with a call on its way).
    link->callAsync(operation, {QVariant(results)}, -1,
                    [this, alive = std::weak_ptr<int>(mAlive), flight](const platform::IpcReply &reply) {
                        if (!alive.lock())
                            return;
                        if (!reply.ok && !flight->settled)
                            qCWarning(lcHelper)
                                << "the capture did not reach the main application:" << reply.error;
                        settle(flight, reply.ok ? Outcome::Taken : Outcome::NotTaken);
                    });
    if (!everyOneHasAnId)
        return;
    QTimer::singleShot(mTimeLimitMs, &mContext, [this, flight] {
        if (flight->taken || flight->settled)
            return;
        qCWarning(lcHelper) << "the main application did not take the capture within" << mTimeLimitMs
                            << "ms; the helper keeps it itself";
        for (const QString &id : std::as_const(flight->ids))
            mTakenBack.insert(id);
        settle(flight, Outcome::TimedOut);
    });
}

bool RKCaptureHandOver::take(const QString &id)
{
    if (mTakenBack.contains(id))
        return false;
    for (const auto &flight : mFlights)
        if (flight->ids.contains(id))
            flight->taken = true;
    return true;
}

void RKCaptureHandOver::settle(const std::shared_ptr<Flight> &flight, Outcome outcome)
{
    if (flight->settled)
        return;
    flight->settled = true;
    mFlights.erase(std::remove(mFlights.begin(), mFlights.end(), flight), mFlights.end());
    if (flight->finished)
        flight->finished(outcome);
}
