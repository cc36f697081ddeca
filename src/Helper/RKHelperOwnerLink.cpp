/*
 * Keeps the helper's single connection to the main application. Two pointers share that
 * connection: mConnection carries its signals and its ending, mProxy carries the calls, and
 * connect() sets both while invalidate() and release() empty both. A relaunch waits for two events
 * that may come in either order, the old process ending and the link being let go, and each of
 * them ends in relaunchIfDue(), which acts once both have happened.
 */
#include "Helper/RKHelperOwnerLink.h"

#include "Capture/RKCaptureProtocols.h"
#include "Helper/HelperLogging.h"
#include "Platform/Foundation/ProcessEndWatch.h"
#include "Platform/Foundation/RunningProcesses.h"

namespace O = RKCaptureProcessOwner;

RKHelperOwnerLink::RKHelperOwnerLink(QString mainApplicationPath)
    : mMainApplicationPath(std::move(mainApplicationPath))
{
}

RKHelperOwnerLink::~RKHelperOwnerLink()
{
    if (mConnection)
        QObject::disconnect(mConnection.get(), nullptr, nullptr, nullptr);
}

bool RKHelperOwnerLink::isLinked() const
{
    // A connection that died but was not let go yet still has mProxy set, so isHeld() can be true
    // while this is false.
    return mProxy && connectionIsValid();
}

void RKHelperOwnerLink::connect(std::function<void()> died)
{
    if (connectionIsValid())
        return;
    // A dead connection's proxy goes first, so that a failed attempt below leaves the link not
    // held.
    mProxy.reset();
    platform::Error error;
    mConnection = platform::IpcConnection::connectToName(kRavikOwnerConnectionName, &error);
    if (!mConnection) {
        qCInfo(lcHelper) << "the main application cannot be reached:" << error.localizedDescription();
        return;
    }
    mConnection->setProtocol(O::operations);
    mConnection->setReplyTimeout(mReplyTimeoutMs);
    mProxy = mConnection;
    // Remembered past the end of the link, because relaunchMainApplication() needs the process to
    // watch.
    mParentProcessId = mConnection->peer().processId;
    // The connection is also the context object, so the handler goes away with it.
    QObject::connect(mConnection.get(), &platform::IpcConnection::connectionDidDie, mConnection.get(),
                     [died = std::move(died)] {
                         if (died)
                             died();
                     });
}

void RKHelperOwnerLink::ignoreDeath()
{
    if (mConnection)
        QObject::disconnect(mConnection.get(), &platform::IpcConnection::connectionDidDie, nullptr, nullptr);
}

void RKHelperOwnerLink::invalidate()
{
    // Comes before the ending below, so that an ending asked for here is not reported as a death.
    ignoreDeath();
    mProxy.reset();
    if (mConnection) {
        // Moved to a local first, so both members are already empty while the connection is being
        // ended.
        const auto connection = std::move(mConnection);
        mConnection.reset();
        connection->invalidate();
    }
    relaunchIfDue();
}

void RKHelperOwnerLink::release()
{
    if (mConnection)
        QObject::disconnect(mConnection.get(), nullptr, nullptr, nullptr);
    mProxy.reset();
    mConnection.reset();
    relaunchIfDue();
}

QVariant RKHelperOwnerLink::call(const QString &operation, const QVariantList &arguments)
{
    // An unlinked call, a failed call and an empty answer all come back as an invalid QVariant;
    // callForReply() tells the last two apart.
    if (!mProxy)
        return {};
    const platform::IpcReply reply = mProxy->call(operation, arguments);
    if (!reply.ok) {
        qCWarning(lcHelper) << operation << "did not reach the main application:" << reply.error;
        return {};
    }
    return reply.value;
}

platform::IpcReply RKHelperOwnerLink::callForReply(const QString &operation, const QVariantList &arguments)
{
    return mProxy->call(operation, arguments);
}

void RKHelperOwnerLink::tell(const QString &operation, const QVariantList &arguments)
{
    if (!mProxy)
        return;
    mProxy->callAsync(operation, arguments, mReplyTimeoutMs, [operation](const platform::IpcReply &reply) {
        if (!reply.ok)
            qCWarning(lcHelper) << operation << "did not reach the main application:" << reply.error;
    });
}

bool RKHelperOwnerLink::responds(const QString &operation) const
{
    return mProxy && O::operations.contains(operation) && mProxy->protocolContains(operation);
}

void RKHelperOwnerLink::launchMainApplication()
{
    if (!platform::launchApplication(mMainApplicationPath))
        qCWarning(lcHelper) << "cannot launch the main application at" << mMainApplicationPath;
}

void RKHelperOwnerLink::relaunchMainApplication()
{
    // One pending relaunch is enough; a second request leaves the running watch alone.
    if (mRelaunchWanted)
        return;
    mRelaunchWanted = true;
    mParentEnded = false;
    mParentEndWatch = platform::ProcessEndWatch::watch(mParentProcessId, [this] {
        mParentEnded = true;
        relaunchIfDue();
    });
}

void RKHelperOwnerLink::relaunchIfDue()
{
    // A link still held, or one made anew in the meantime, holds the launch back.
    if (!mRelaunchWanted || !mParentEnded || mProxy)
        return;
    // Cleared before launching, so that the other event, or a later release(), does not launch a
    // second time.
    mRelaunchWanted = false;
    launchMainApplication();
}
