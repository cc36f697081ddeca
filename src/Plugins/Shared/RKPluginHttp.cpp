/*
 * Makes blocking HTTP calls out of Qt's asynchronous ones. Each send() starts a request and passes
 * the reply to wait(), which runs a local event loop until it finishes and copies the outcome into
 * an RKHttpReply. The access manager is made by the first call and ties the object to that call's
 * thread. abort() sets a flag that is not reset, so an aborted object answers later calls as
 * cancelled without touching the network.
 */
#include "Plugins/Shared/RKPluginHttp.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QThread>

// The first header of that name wins, whatever its case. An absent header and an empty one both
// give an empty result.
QByteArray RKHttpReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

RKPluginHttp::RKPluginHttp() = default;

RKPluginHttp::~RKPluginHttp()
{
    // The access manager belongs to the thread that made its calls.
    if (mNetwork && mNetwork->thread() != QThread::currentThread())
        mNetwork.release()->deleteLater();
}

QNetworkRequest RKPluginHttp::request(const QUrl &url, const QString &bearerToken)
{
    QNetworkRequest request(url);
    // In milliseconds. It limits the time without progress, not the whole transfer, so a long
    // upload that keeps moving is not ended.
    request.setTransferTimeout(60000);
    // Follows redirects except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!bearerToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearerToken.toUtf8());
    return request;
}

QNetworkAccessManager *RKPluginHttp::network()
{
    if (mAborted)
        return nullptr;
    // Made on first use, not in the constructor, so that it belongs to the thread that sends.
    if (!mNetwork)
        mNetwork = std::make_unique<QNetworkAccessManager>();
    return mNetwork.get();
}

RKHttpReply RKPluginHttp::send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body)
{
    QNetworkAccessManager *manager = network();
    return manager ? wait(manager->sendCustomRequest(request, verb, body)) : wait(nullptr);
}

RKHttpReply RKPluginHttp::send(const QByteArray &verb, const QNetworkRequest &request, QIODevice *body)
{
    QNetworkAccessManager *manager = network();
    return manager ? wait(manager->sendCustomRequest(request, verb, body)) : wait(nullptr);
}

RKHttpReply RKPluginHttp::send(const QByteArray &verb, const QNetworkRequest &request, QHttpMultiPart *form)
{
    QNetworkAccessManager *manager = network();
    return manager ? wait(manager->sendCustomRequest(request, verb, form)) : wait(nullptr);
}

RKHttpReply RKPluginHttp::wait(QNetworkReply *reply)
{
    if (!reply) {
        RKHttpReply cancelled;
        cancelled.error = QNetworkReply::OperationCanceledError;
        return cancelled;
    }
    mReply = reply;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The signal may have come before the loop starts, and would then not end it. An abort()
    // before this check skips the loop; a later one makes the reply emit finished, which quits it.
    if (!reply->isFinished() && !mAborted)
        loop.exec();
    if (mAborted && !reply->isFinished())
        reply->abort();
    RKHttpReply answer;
    // Without an HTTP answer the attribute is missing and the status is 0, which transportFailed()
    // counts as a failure.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // Once aborted, even a reply that came in whole is reported as cancelled.
    answer.error = mAborted ? QNetworkReply::OperationCanceledError : reply->error();
    answer.errorString = reply->errorString();
    // An answer that ends before the length it announced was cut short, whatever the transport made of
    // it (a body the transport unpacked has another length than the one announced).
    bool announced = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    // With 1000 bytes announced and 400 received, a status of 200 gets an error here, so
    // transportFailed() becomes true and succeeded() false.
    if (answer.error == QNetworkReply::NoError && announced && answer.body.size() < length &&
        !reply->hasRawHeader("Content-Encoding")) {
        answer.error = QNetworkReply::RemoteHostClosedError;
        answer.errorString = QStringLiteral("the answer ended after %1 of the %2 bytes it announced")
                                 .arg(answer.body.size())
                                 .arg(length);
    }
    mReply = nullptr;
    // Gone at once with what it was still to read of the body it sent: the caller frees that body next
    // (a service may answer before it has read the whole of it).
    delete reply;
    return answer;
}

void RKPluginHttp::abort()
{
    mAborted = true;
    if (QPointer<QNetworkReply> reply = mReply)
        QMetaObject::invokeMethod(
            reply.data(),
            [reply] {
                if (reply)
                    reply->abort();
            },
            Qt::QueuedConnection);
}

platform::Error transportErrorOfReply(const RKHttpReply &reply)
{
    // The fallback for every error not listed below, a body cut short among them; the description
    // still tells them apart.
    qint64 code = -1004;
    switch (reply.error) {
    case QNetworkReply::OperationCanceledError:
        code = -999;
        break;
    case QNetworkReply::TimeoutError:
        code = -1001;
        break;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        code = -1009;
        break;
    default:
        break;
    }
    return platform::Error::withDescription(QStringLiteral("NSURLErrorDomain"), code, reply.errorString);
}
