/*
 * Runs one FTP operation per request on a shared pool of worker threads. Starting a request copies
 * its information and queues run, which builds a client, picks the operation by request type and
 * gathers a result map. Cancelling only raises an atomic flag that the client also watches.
 * Whatever happened, run ends by reporting one outcome: cancelled, completed or failed.
 */
#include "NetworkInteraction/RKFTPRequest.h"

#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKFTPBrowserDatasource.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Network/FtpClient.h"

#include <QFileInfo>
#include <QThreadPool>

namespace {

// Transfers wait on the network, not the processor: a pool of their own so they never hold up the
// program's other work.
QThreadPool &transferPool()
{
    // Made at the first call and not deleted, so no pool destructor waits for transfers at program
    // exit; waitForTransfers does that on request.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        // With eight transfers running, a ninth waits in the queue until a thread is free.
        made->setMaxThreadCount(8);
        return made;
    }();
    return *pool;
}

} // namespace

void RKFTPRequest::performRequest()
{
    RKRequest::performRequest();
    const QVariantMap info = requestInfo();
    // The captured pointer keeps the request, and with it the cancel flag lent to the client,
    // alive until run returns. shared_from_this needs a request already owned by a shared_ptr.
    std::shared_ptr<RKRequest> self = shared_from_this();
    transferPool().start([self, this, info] { run(info); });
}

void RKFTPRequest::cancelRequest()
{
    // A request still waiting in the queue is not taken out; run sees the flag once it gets its
    // turn.
    mCancelled = true;
}

void RKFTPRequest::waitForTransfers()
{
    // This waits for the whole pool, so it covers the transfers of all requests, not just one.
    transferPool().waitForDone(10000);
}

void RKFTPRequest::run(const QVariantMap &info)
{
    platform::FtpClient client(info.value(kProtocolURL).toString().trimmed(),
                               info.value(kProtocolPortNumber).toInt(), info.value(kUserName).toString(),
                               info.value(kPassword).toString());
    client.setCancelFlag(&mCancelled);
    platform::Error error;
    QVariantMap result;
    bool done = false;
    switch (mRequestType.load()) {
    case kLoginRequest: {
        QString home;
        done = client.homeDirectory(&home, &error);
        result.insert(kHomeDirectory, home);
        break;
    }
    case kChangeDirectoryRequest: {
        QList<platform::RemoteEntry> entries;
        done = client.listFolder(info.value(kFilePath).toString(), &entries, &error);
        QVariantList list;
        // A listing's permission text marks folders by its first letter: "drwxr-xr-x" gives true,
        // "-rw-r--r--" gives false.
        for (const platform::RemoteEntry &entry : entries)
            list.append(QVariantMap{{kResourceName, entry.name},
                                    {kResourcePermission, entry.permissions},
                                    {kResourceDirectory, entry.permissions.startsWith(u'd')}});
        result.insert(kFileList, list);
        break;
    }
    case kCreateDirectoryRequest:
        done = client.createFolder(info.value(kFilePath).toString(), info.value(kDirectoryName).toString(),
                                   &error);
        break;
    case kUploadRequest: {
        const QString file = info.value(kPublishImageUrl).toString();
        const QString folder = info.value(kFilePath).toString();
        const QString name = QFileInfo(file).fileName();
        done = client.uploadFile(file, folder, name, &error,
                                 [this](double share) { didCompleteRequestProgress(share); });
        const QString key = info.value(kPublishDocument).toString();
        // The slash is added only where missing: "/pics" and "/pics/" both give "/pics/a.png" for
        // a local file "/tmp/a.png".
        QString remote = folder;
        if (!remote.endsWith(u'/'))
            remote += u'/';
        result.insert(kPublishDocument, key);
        result.insert(key, remote + name);
        result.insert(kFilePath, folder);
        break;
    }
    default:
        error = platform::Error::withDescription(QStringLiteral("500"), 500, QStringLiteral("500"));
        break;
    }
    // Cancellation is tested first, so a transfer that finished just before the flag was read
    // still counts as cancelled.
    if (mCancelled)
        requestCancelled();
    else if (done)
        requestCompletedWithInfo(result);
    else
        requestFailedWithError(error);
}
