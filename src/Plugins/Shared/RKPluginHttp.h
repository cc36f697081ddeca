#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <atomic>
#include <memory>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;

// What a service answered: the HTTP status (0 when nothing came back), the headers and the body, or the
// transport's failure.
struct RKHttpReply {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;

    QByteArray header(const QByteArray &name) const;
    bool transportFailed() const { return status == 0 || (error != QNetworkReply::NoError && status < 400); }
    bool cancelled() const { return error == QNetworkReply::OperationCanceledError; }
    // A whole answer of success (a 2xx whose body came in full).
    bool succeeded() const
    {
        return !transportFailed() && error == QNetworkReply::NoError && status / 100 == 2;
    }
};

// The plug-ins' requests talk to their services one call after the other on the thread that runs them:
// each call waits for its answer while that thread's events are served. abort() (from any thread) ends
// the call in flight and every later one.
class RKPluginHttp {
public:
    RKPluginHttp();
    ~RKPluginHttp();
    RKPluginHttp(const RKPluginHttp &) = delete;
    RKPluginHttp &operator=(const RKPluginHttp &) = delete;

    RKHttpReply send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body = {});
    // The body streamed from the device (a file), which must stay open until the answer.
    RKHttpReply send(const QByteArray &verb, const QNetworkRequest &request, QIODevice *body);
    // A multipart form, which must stay until the answer.
    RKHttpReply send(const QByteArray &verb, const QNetworkRequest &request, QHttpMultiPart *form);
    void abort();
    bool isAborted() const { return mAborted; }

    // A request to the address, with the bearer token when one is given.
    static QNetworkRequest request(const QUrl &url, const QString &bearerToken = {});

private:
    // The calls' access manager; none once aborted.
    QNetworkAccessManager *network();
    // The answer to the call (none: cancelled).
    RKHttpReply wait(QNetworkReply *reply);

    std::unique_ptr<QNetworkAccessManager> mNetwork;
    QPointer<QNetworkReply> mReply;
    std::atomic<bool> mAborted{false};
};

// The error of a call that got no answer, in the codes the error texts know: -1001 timed out, -1004
// could not connect, -1009 no network, -999 cancelled.
platform::Error transportErrorOfReply(const RKHttpReply &reply);
