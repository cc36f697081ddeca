#pragma once

#include "Platform/Foundation/Error.h"
#include "Plugins/Shared/RKOAuth1.h"
#include "Plugins/Shared/RKPluginHttp.h"

#include <QMutex>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class BFSessionLoginInfo;
class QWidget;
class RKTumblrLoginController;

// The one OAuth 1.0a session of the Tumblr plug-in: the consumer of the keys file, the request token of
// a sign-in in progress, the access token that signs every call, and the sign-in sheet.
class BFTumblrSession {
public:
    using LoginCompletion = std::function<void(bool signedIn, const platform::Error &error)>;

    static BFTumblrSession *sharedTumblrSession();
    BFTumblrSession(const BFTumblrSession &) = delete;
    BFTumblrSession &operator=(const BFTumblrSession &) = delete;

    // Whether the keys file has the consumer and its callback address.
    bool hasConsumer() const;
    // The service's web and API addresses (those of a stand-in when a test names one).
    static QUrl webUrl(const QString &path);
    static QUrl apiUrl(const QString &path);

    // Starts a sign-in on the worker thread that asks (the request token is fetched there); the sheet
    // opens on the window and the completion is called once, on the main thread or at once on failure.
    void authenticateWithWindow(QWidget *window, LoginCompletion completion);
    void cancelAuthentication();
    // The callback address the sheet caught (main thread).
    void handleOpenURL(const QUrl &url);
    bool resumeSession();
    void logout();

    // The user record of the signed-in user ("response" → "user"); with the error when the call failed.
    std::optional<QVariantMap> requestForUserInfo(platform::Error *error);
    RKOAuth1::Credentials credentials() const;
    // The error of a signed call the service did not answer with success: the transport's, or the
    // status's in the domain "HTTP". Tumblr's tokens never expire, so a 401 means the person took the
    // program's access back: the sign-in is forgotten, and the error says the account must sign in again.
    platform::Error failureOfAnswer(const RKHttpReply &reply);
    bool loginStatus() const;

private:
    BFTumblrSession(QString consumerKey, QString consumerSecret, QString callback);
    void loginDidEnd(bool signedIn, const platform::Error &error);
    void saveAcessToken(const QString &key, const QString &secret);
    bool restoreAcessToken();

    mutable QMutex mMutex;
    QString consumerKey;
    QString consumerSecret;
    QString mCallbackURL;
    QString mRequestTokenKey;
    QString mRequestTokenSecret;
    QString mAccessTokenKey;
    QString mAccessTokenSecret;
    bool mLoginStatus = false;
    bool loginRequestSent = false;
    std::shared_ptr<BFSessionLoginInfo> loginInfo;
    LoginCompletion mLoginSessionDelegate;
    QPointer<RKTumblrLoginController> mLoginController;
};
