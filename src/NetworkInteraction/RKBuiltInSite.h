#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKSiteRequest.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>

class QLoggingCategory;
class QNetworkAccessManager;
class QNetworkReply;

// A site the program serves itself, beside the sharing plug-ins and the way they serve theirs: one shared
// object per site, registered with the request processor under its identifier once it is made, with the
// service keys it needs declared so that the site is unavailable, with the reason, without them. Its
// requests run on the main thread.
class RKBuiltInSite : public RKSiteInterface {
public:
    QVariantMap getSiteInfo() override;
    bool isRequestThreadSafe(int64_t) override { return false; }

    // The address of a call: on the service's own host over HTTPS, or the stand-in's of the environment.
    static QUrl serviceAddress(const QString &siteId, const QString &realHost, const QString &path);

protected:
    RKBuiltInSite(const QString &siteId, const QStringList &requiredKeys);

private:
    QString mSiteId;
};

// One operation of a built-in site; runs on the main thread with the network's own asynchrony and ends
// once: completed, failed or cancelled. It keeps itself alive from its start until it has ended.
class RKBuiltInSiteRequest : public QObject, public RKRequest, public RKSiteRequest {
    Q_OBJECT

public:
    ~RKBuiltInSiteRequest() override;

    void cancelRequest() override;
    int64_t requestType() const override { return mRequestType; }
    void setRequestType(int64_t type) override { mRequestType = type; }

protected:
    RKBuiltInSiteRequest(const QString &siteId, const QLoggingCategory &log);

    // The request's start: its information read and the request held; false when the site lacks its keys
    // (the request has then failed as an authorisation the program does not have).
    bool begin();
    // Whatever else a cancelled request stops (the network's reply is aborted already).
    virtual void stopping() {}
    void fail(const platform::Error &error);
    void complete(const QVariantMap &info);
    // The reply of the request's current call, owned by the request.
    QNetworkReply *track(QNetworkReply *reply);
    // An error of the site's domain with the description its texts are chosen by.
    platform::Error described(qint64 code, const QString &description) const;
    // A connection that failed or was cut (even after the answer's first line) as the network's failure;
    // nothing when the service answered.
    platform::Error transportFailure(QNetworkReply *reply) const;

    int64_t mRequestType = 0;
    QVariantMap mInfo;
    QNetworkAccessManager *mNetwork = nullptr;
    QPointer<QNetworkReply> mReply;
    bool mEnded = false;

private:
    void release();

    QString mSiteId;
    const QLoggingCategory &mLog;
    std::shared_ptr<RKRequest> mSelf;
};
