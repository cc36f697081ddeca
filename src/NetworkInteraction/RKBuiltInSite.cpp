/*
 * Gives the program's own sites their registration and addresses, and their requests a common life
 * cycle. begin() takes the request's information, makes the request hold itself and fails it if
 * the service keys are missing. After that exactly one of fail(), complete() and cancelRequest()
 * takes effect, guarded by mEnded, and release() then lets the request go. The error helpers build
 * errors in the site's own domain.
 */
#include "NetworkInteraction/RKBuiltInSite.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKServiceKeys.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

RKBuiltInSite::RKBuiltInSite(const QString &siteId, const QStringList &requiredKeys) : mSiteId(siteId)
{
    // The keys are declared before the site is registered, so its requirements are known once the
    // processor can find it.
    RKServiceKeys::setRequiredKeys(siteId, requiredKeys);
    RKPublishRequestProcessor::sharedRequestProcessor()->registerBuiltInSite(siteId, this);
}

QVariantMap RKBuiltInSite::getSiteInfo()
{
    return {{kPublishSiteId, mSiteId}, {kSiteName, mSiteId}, {kSiteURL, mSiteId}};
}

// The path has to begin with a slash, as QUrl treats a path without one after a host as invalid.
QUrl RKBuiltInSite::serviceAddress(const QString &siteId, const QString &realHost, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(realHost);
    url.setPath(path);
    return RKServiceKeys::serviceUrl(siteId, url);
}

// The logging category is kept by reference, so it has to outlive the request.
RKBuiltInSiteRequest::RKBuiltInSiteRequest(const QString &siteId, const QLoggingCategory &log)
    : mNetwork(new QNetworkAccessManager(this)), mSiteId(siteId), mLog(log)
{
}

RKBuiltInSiteRequest::~RKBuiltInSiteRequest() = default;

// The request has to be owned by a shared_ptr already, or shared_from_this() throws. On false it
// has already failed and been released, so the caller just returns.
bool RKBuiltInSiteRequest::begin()
{
    RKRequest::performRequest();
    mInfo = requestInfo();
    // Kept alive by its own work until it ends.
    mSelf = shared_from_this();
    if (!RKServiceKeys::unavailableReason(mSiteId).isEmpty()) {
        fail(described(-1, kInvalidAuthError));
        return false;
    }
    return true;
}

void RKBuiltInSiteRequest::cancelRequest()
{
    if (mEnded)
        return;
    // Set before abort(), which emits the reply's finished signal at once; a handler that then
    // calls fail() or complete() finds the request ended and does nothing.
    mEnded = true;
    if (mReply)
        mReply->abort();
    stopping();
    requestCancelled();
    release();
}

// The self reference moves into a queued call, so the request can be destroyed only on a later
// turn of the event loop and not while its own code is still on the stack.
void RKBuiltInSiteRequest::release()
{
    // Dropped once the network's signal that ended the request has returned.
    std::shared_ptr<RKRequest> keep = std::move(mSelf);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [keep] {}, Qt::QueuedConnection);
}

void RKBuiltInSiteRequest::fail(const platform::Error &error)
{
    if (mEnded)
        return;
    mEnded = true;
    // A failure also runs the stopping() hook, as a cancellation does; complete() does not.
    stopping();
    qCInfo(mLog).noquote() << "request" << mRequestType << "failed:" << error.domain() << error.code()
                           << error.localizedDescription();
    requestFailedWithError(error);
    release();
}

void RKBuiltInSiteRequest::complete(const QVariantMap &info)
{
    if (mEnded)
        return;
    mEnded = true;
    qCInfo(mLog).noquote() << "request" << mRequestType << "done";
    requestCompletedWithInfo(info);
    release();
}

QNetworkReply *RKBuiltInSiteRequest::track(QNetworkReply *reply)
{
    // Only the latest reply is remembered for cancelling. The QPointer clears itself when the
    // reply is deleted, so cancelRequest() never aborts a dead one.
    mReply = reply;
    reply->setParent(this);
    return reply;
}

platform::Error RKBuiltInSiteRequest::described(qint64 code, const QString &description) const
{
    return platform::Error::withDescription(mSiteId, code, description);
}

platform::Error RKBuiltInSiteRequest::transportFailure(QNetworkReply *reply) const
{
    // Without an HTTP answer the attribute is missing and the status reads as 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool transport = reply->error() > QNetworkReply::NoError &&
                           reply->error() < QNetworkReply::ProxyConnectionRefusedError;
    // A 404 has a status and an error outside the transport range, so it yields an empty error and
    // is left to the caller. A connection closed after a 200 line has a status too, but its error
    // lies inside the range, so it ends as -1004 below.
    if (status != 0 && !transport)
        return {};
    switch (reply->error()) {
    case QNetworkReply::TimeoutError:
        return described(-1001, kNetworkConnectionError);
    case QNetworkReply::OperationCanceledError:
        return described(-999, kNetworkConnectionError);
    default:
        return described(-1004, kNetworkConnectionError);
    }
}
