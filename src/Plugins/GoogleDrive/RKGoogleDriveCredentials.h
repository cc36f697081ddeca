#pragma once

#include "Plugins/Shared/RKPluginHttp.h"

#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcGoogleDrive)

// One account's OAuth 2 credentials for the Drive service, kept as one item of the keyring ("DriveTest"
// and the account's identifier) and never anywhere else; and the calls made with them. A call refused
// with 401 (an expired access token) is made once more after one silent refresh. When the service
// refuses the refresh itself (the sign-in expired or was taken back), the credentials are forgotten and
// the call's error says so: the account is then signed out, and the person signs in again.
class RKGoogleDriveCredentials {
public:
    explicit RKGoogleDriveCredentials(const QString &accountId);

    static QString keyChainItemIdForAccount(const QString &accountId);

    // Loaded from the keyring; false when there is no usable item.
    bool load();
    bool save() const;
    // Asks the service to revoke them when they can authorise, then removes the item.
    void clear(RKPluginHttp &http);
    bool canAuthorize() const { return !mRefreshToken.isEmpty() || !mAccessToken.isEmpty(); }

    // The token endpoint's answer to a grant; false (with the error) when refused.
    bool takeTokenReply(const RKHttpReply &reply, platform::Error *error);
    bool exchangeCode(RKPluginHttp &http, const QString &code, const QString &redirectUri,
                      const QString &codeVerifier, platform::Error *error);

    // A call with the access token; make builds the request for the token given.
    RKHttpReply call(RKPluginHttp &http, const std::function<RKHttpReply(const QString &token)> &make);
    // The error of a call's answer that is not a success; it names a refused sign-in.
    platform::Error errorOfReply(const RKHttpReply &reply) const;
    bool signInRefused() const { return mSignInRefused; }

    // The client of the keys file; empty when the program has no keys for the service.
    static QString clientId();
    static QString clientSecret();
    static bool hasClientKeys();
    static QUrl url(const QString &realAddress);

private:
    enum class Refresh { Refreshed, Refused, Failed };
    // The refresh's outcome and the token endpoint's answer.
    std::pair<Refresh, RKHttpReply> refresh(RKPluginHttp &http);

    QString mAccountId;
    QString mAccessToken;
    QString mRefreshToken;
    bool mSignInRefused = false;
};

// The error of a Drive answer that is not a success: a refusal of the request (a 4xx answer) in the
// service's own domain with the HTTP status as code and the service's message as description; a failure
// of the service itself (5xx) in the domain of HTTP statuses; a call that got no answer gives the
// transport's error.
platform::Error googleDriveErrorOfReply(const RKHttpReply &reply);

inline const QString kGoogleDriveFolderList = QStringLiteral("kGoogleDriveFolderList");
inline const QString kGoogleDriveObjectId = QStringLiteral("kGoogleDriveObjectId");
inline const QString kGoogleDriveObjectName = QStringLiteral("kGoogleDriveObjectName");
inline const QString kGoogleDriveObject = QStringLiteral("kGoogleDriveObject");
inline const QString kGoogleDriveErrorDomain = QStringLiteral("com.brightfold.Ravik.GoogleDrive");
inline const QString kGoogleDriveStatusErrorDomain = QStringLiteral("com.google.HTTPStatus");
inline const QString kGoogleDriveFolderMimeType = QStringLiteral("application/vnd.google-apps.folder");
