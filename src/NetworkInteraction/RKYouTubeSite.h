#pragma once

#include "NetworkInteraction/RKBuiltInSite.h"

#include <QUrl>

#include <functional>

class QFile;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;

// The program's own YouTube client on the YouTube Data API v3, served under the YouTube site identifier the
// way a sharing plug-in serves its site: sign-in (type 1) through Google's OAuth 2 for installed programs in
// the desktop's browser with a loopback redirect, login restore (11), the video categories (6), the
// resumable upload of one movie (5) and sign-out (9). The refresh token of each account is kept in the
// desktop's keyring under the account's token cache key ("AccountAuthCacheKey"), the access token in memory
// only; neither is ever logged or written to the settings. The client id and secret come from the keys file
// (RKServiceKeys); the service's address is Google's, or RAVIK_YOUTUBE_API_BASE's for the tests' stand-in.
class RKYouTubeSite : public RKBuiltInSite {
public:
    static RKYouTubeSite *sharedSite();

    RKRequestFactory classForRequest(int64_t requestType) override;

    // The addresses, under the base (Google's hosts, or one stand-in for all of them).
    static QUrl authorizationUrl();
    static QUrl tokenUrl();
    static QUrl revokeUrl();
    static QUrl categoriesUrl();
    static QUrl uploadUrl();
    // The address of an uploaded video's page.
    static QString watchAddress(const QString &videoId);

private:
    RKYouTubeSite();
};

// One YouTube operation; runs on the main thread with the network's own asynchrony and ends once.
//   type 1 and 11: {} once signed in; type 6: {"CategoriesList": [{"Category", "CategoryLabel"}]};
//   type 5: the item's "PublishImageUrl" with its title, description, tags, "Category" and "AccountPrivacy",
//   answering {"PublishDocument", <document key>: the video's address}; type 9: {} (always).
class RKYouTubeRequest : public RKBuiltInSiteRequest {
    Q_OBJECT

public:
    RKYouTubeRequest();
    ~RKYouTubeRequest() override;

    void performRequest() override;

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

    QString mCacheKey;
    QOAuth2AuthorizationCodeFlow *mFlow = nullptr;
    QByteArray mVerifier;
    QUrl mSession;
    QFile *mFile = nullptr;
    qint64 mFileSize = 0;
    bool mRefreshed = false;
    bool mAskedWhereItStands = false;
};
