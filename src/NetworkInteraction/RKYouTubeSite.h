#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKSiteRequest.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;

// The program's own YouTube client on the YouTube Data API v3, served under the YouTube site identifier the
// way a sharing plug-in serves its site: sign-in (type 1) through Google's OAuth 2 for installed programs in
// the desktop's browser with a loopback redirect, login restore (11), the video categories (6), the
// resumable upload of one movie (5) and sign-out (9). The refresh token of each account is kept in the
// desktop's keyring under the account's token cache key ("AccountAuthCacheKey"), the access token in memory
// only; neither is ever logged or written to the settings. The client id and secret come from the keys file
// (RKServiceKeys); the service's address is Google's, or RAVIK_YOUTUBE_API_BASE's for the tests' stand-in.
class RKYouTubeSite : public RKSiteInterface {
public:
    static RKYouTubeSite *sharedSite();

    QVariantMap getSiteInfo() override;
    bool isRequestThreadSafe(int64_t) override { return false; }
    RKRequestFactory classForRequest(int64_t requestType) override;

    // The addresses, under the base (Google's hosts, or one stand-in for all of them).
    static QUrl authorizationUrl();
    static QUrl tokenUrl();
    static QUrl revokeUrl();
    static QUrl categoriesUrl();
    static QUrl uploadUrl();
    // The address of an uploaded video's page.
    static QString watchAddress(const QString &videoId);
};

// One YouTube operation; runs on the main thread with the network's own asynchrony and ends once.
//   type 1 and 11: {} once signed in; type 6: {"CategoriesList": [{"Category", "CategoryLabel"}]};
//   type 5: the item's "PublishImageUrl" with its title, description, tags, "Category" and "AccountPrivacy",
//   answering {"PublishDocument", <document key>: the video's address}; type 9: {} (always).
class RKYouTubeRequest : public QObject, public RKRequest, public RKSiteRequest {
    Q_OBJECT

public:
    RKYouTubeRequest();
    ~RKYouTubeRequest() override;

    void performRequest() override;
    void cancelRequest() override;

    int64_t requestType() const override { return mRequestType; }
    void setRequestType(int64_t type) override { mRequestType = type; }

    // The privacy values of "AccountPrivacy" as the service names them.
    static QString privacyStatus(int privacy);

private:
    void signIn();
    void restore();
    void signOut();
    void fetchCategories();
    void startUpload();
    void sendNextChunk(qint64 from);
    // A fresh access token from the stored refresh token, then the step; a failure ends the request.
    void refreshThen(const std::function<void()> &next);
    // The service's answer (or the network's failure) as the error the texts are chosen by.
    platform::Error errorOfReply(QNetworkReply *reply, const QByteArray &body) const;
    bool retriedAfterRefresh(QNetworkReply *reply, const std::function<void()> &again);
    QNetworkReply *track(QNetworkReply *reply);
    void fail(const platform::Error &error);
    void release();
    void complete(const QVariantMap &info);

    int64_t mRequestType = 0;
    QVariantMap mInfo;
    QString mCacheKey;
    QNetworkAccessManager *mNetwork = nullptr;
    QOAuth2AuthorizationCodeFlow *mFlow = nullptr;
    QPointer<QNetworkReply> mReply;
    QByteArray mVerifier;
    QUrl mSession;
    QFile *mFile = nullptr;
    qint64 mFileSize = 0;
    bool mRefreshed = false;
    bool mEnded = false;
    std::shared_ptr<RKRequest> mSelf;
};
