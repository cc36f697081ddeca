#pragma once

#include "Plugins/Shared/RKPluginHttp.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// One account's OAuth 2 credentials for the Drive service, kept as one item of the keyring ("DriveTest"
// and the account's identifier) and never anywhere else; and the calls made with them. A call refused
// with 401 (an expired access token) is made once more after one silent refresh.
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

    // The client of the keys file; empty when the program has no keys for the service.
    static QString clientId();
    static QString clientSecret();
    static bool hasClientKeys();
    static QUrl url(const QString &realAddress);

private:
    bool refresh(RKPluginHttp &http);

    QString mAccountId;
    QString mAccessToken;
    QString mRefreshToken;
};

// The error of a Drive answer that is not a success: the service's own domain with the HTTP status as
// code and the service's message as description; a call that got no answer gives the transport's error.
platform::Error googleDriveErrorOfReply(const RKHttpReply &reply);

inline const QString kGoogleDriveFolderList = QStringLiteral("kGoogleDriveFolderList");
inline const QString kGoogleDriveObjectId = QStringLiteral("kGoogleDriveObjectId");
inline const QString kGoogleDriveObjectName = QStringLiteral("kGoogleDriveObjectName");
inline const QString kGoogleDriveObject = QStringLiteral("kGoogleDriveObject");
inline const QString kGoogleDriveErrorDomain = QStringLiteral("com.brightfold.Ravik.GoogleDrive");
inline const QString kGoogleDriveFolderMimeType = QStringLiteral("application/vnd.google-apps.folder");
