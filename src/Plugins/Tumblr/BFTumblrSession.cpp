/*
 * Holds the program's one Tumblr sign-in and signs its requests. Signing in takes three steps: a
 * request token, the person's consent on a sheet on the main thread, then handleOpenURL() trading
 * the verifier for an access token. Failures, cancellation and success all end in loginDidEnd(),
 * which hands the result to the waiting completion. The mutex guards the tokens and flags shared
 * between threads and is released around network calls, keyring access and the completion.
 */
#include "Plugins/Tumblr/BFTumblrSession.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/MainThread.h"
#include "Plugins/Shared/RKPluginHttp.h"
#include "Plugins/Tumblr/BFSessionLoginInfo.h"
#include "Plugins/Tumblr/RKTumblrLoginController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QWidget>

Q_LOGGING_CATEGORY(lcTumblr, "ravik.plugins.tumblr")

namespace {

const QString kWebHost = QStringLiteral("https://www.tumblr.com");
const QString kApiHost = QStringLiteral("https://api.tumblr.com");

// Extras such as the verifier go into both the signature and the header. No form parameters are
// signed, so a request that sends some needs more than this.
QNetworkRequest signedRequest(const QByteArray &method, const QUrl &url,
                              const RKOAuth1::Credentials &credentials,
                              const QMultiMap<QString, QVariant> &extras = {})
{
    QNetworkRequest request = RKPluginHttp::request(url);
    request.setRawHeader("Authorization",
                         RKOAuth1::authorizationHeader(method, url, credentials, {}, extras));
    return request;
}

// The error of a request token the service did not give: the person has not been asked anything yet, so
// this is never taken for a cancellation. A refusal means the service does not take the program's keys.
platform::Error failureOfRequestToken(const RKHttpReply &reply)
{
    if (reply.transportFailed())
        return transportErrorOfReply(reply);
    if (reply.status == 401)
        return platform::Error::withDescription(QStringLiteral("HTTP"), 401, kInvalidAuthError);
    // Carries whatever status came: a 200 without a token in its body is reported as an HTTP error
    // with code 200.
    return platform::Error(QStringLiteral("HTTP"), reply.status);
}

} // namespace

BFTumblrSession *BFTumblrSession::sharedTumblrSession()
{
    static QMutex lock;
    static BFTumblrSession *session = nullptr;
    // Threads may ask for the session at the same time; the lock lets one of them create it. The
    // service keys are read just that once.
    QMutexLocker locked(&lock);
    if (!session) {
        const QVariantMap keys = RKServiceKeys::keysForSite(kTumblrSiteId);
        session = new BFTumblrSession(keys.value(QStringLiteral("ConsumerKey")).toString(),
                                      keys.value(QStringLiteral("ConsumerSecret")).toString(),
                                      keys.value(QStringLiteral("CallbackURL")).toString());
    }
    return session;
}

BFTumblrSession::BFTumblrSession(QString key, QString secret, QString callback)
    : consumerKey(std::move(key)), consumerSecret(std::move(secret)), mCallbackURL(std::move(callback))
{
}

bool BFTumblrSession::hasConsumer() const
{
    return !consumerKey.isEmpty() && !consumerSecret.isEmpty() && !mCallbackURL.isEmpty();
}

QUrl BFTumblrSession::webUrl(const QString &path)
{
    return RKServiceKeys::serviceUrl(kTumblrSiteId, QUrl(kWebHost + path));
}

QUrl BFTumblrSession::apiUrl(const QString &path)
{
    return RKServiceKeys::serviceUrl(kTumblrSiteId, QUrl(kApiHost + path));
}

RKOAuth1::Credentials BFTumblrSession::credentials() const
{
    // Copied under one lock, so the token and its secret belong to the same sign-in.
    QMutexLocker locked(&mMutex);
    return {consumerKey, consumerSecret, mAccessTokenKey, mAccessTokenSecret};
}

bool BFTumblrSession::loginStatus() const
{
    QMutexLocker locked(&mMutex);
    return mLoginStatus;
}

void BFTumblrSession::authenticateWithWindow(QWidget *window, LoginCompletion completion)
{
    // The window may be closed while the request token is fetched; the pointer is then null when
    // the sheet is made.
    QPointer<QWidget> sheetWindow = window;
    {
        QMutexLocker locked(&mMutex);
        // There is a single slot, so one sign-in can wait at a time. It is filled before the first
        // network call because that call's failure already reports through it.
        mLoginSessionDelegate = std::move(completion);
    }
    // The request token, on the thread that asked, signed with the consumer alone.
    if (mRequestTokenKey.isEmpty()) {
        // A request token still held is used again. A failed or cancelled sign-in and logout()
        // both clear it, so the next attempt after them fetches a new one.
        RKPluginHttp http;
        const RKHttpReply reply =
            http.send("POST", signedRequest("POST", webUrl(QStringLiteral("/oauth/request_token")),
                                            {consumerKey, consumerSecret, {}, {}}));
        const auto fields = RKOAuth1::formFields(reply.body);
        if (reply.status != 200 || fields.value(QStringLiteral("oauth_token")).isEmpty()) {
            loginDidEnd(false, failureOfRequestToken(reply));
            return;
        }
        QMutexLocker locked(&mMutex);
        mRequestTokenKey = fields.value(QStringLiteral("oauth_token"));
        mRequestTokenSecret = fields.value(QStringLiteral("oauth_token_secret"));
    }
    QUrl page = webUrl(QStringLiteral("/oauth/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("oauth_token"), mRequestTokenKey);
    page.setQuery(query);
    {
        QMutexLocker locked(&mMutex);
        // Set before the sheet opens, because handleOpenURL() ignores an address that arrives
        // while this is false.
        loginRequestSent = true;
    }
    // Widgets must be made on the main thread, while this method may run on a worker. The sheet
    // reports back in two ways: the callback address goes to handleOpenURL(), and a cancel ends
    // the sign-in with an empty error.
    platform::onMainThread([this, sheetWindow, page] {
        auto *sheet = new RKTumblrLoginController(
            sheetWindow, mCallbackURL, [this](const QUrl &url) { handleOpenURL(url); },
            [this] { loginDidEnd(false, {}); });
        mLoginController = sheet;
        sheet->authenticateWithRequest(page);
    });
}

void BFTumblrSession::cancelAuthentication()
{
    // The sheet's pointer is set on the main thread, so it is read there too.
    platform::onMainThread([this] {
        if (mLoginController)
            mLoginController->cancelLogin();
    });
}

// Trades the verifier in the callback address for the access token, blocking the calling thread
// until the service answers. An address that comes when no sign-in is waiting is dropped.
void BFTumblrSession::handleOpenURL(const QUrl &url)
{
    {
        QMutexLocker locked(&mMutex);
        if (!loginRequestSent)
            return;
    }
    // The verifier as the service wrote it, not decoded.
    QString verifier;
    for (const QString &part : url.query(QUrl::FullyEncoded).split(u'&')) {
        if (part.section(u'=', 0, 0) == QLatin1String("oauth_verifier")) {
            // Everything after the first "=" is kept: "oauth_verifier=x%2By=z" gives "x%2By=z".
            // With no such part the verifier stays empty and the request is still sent, leaving
            // the refusal to the service.
            verifier = part.contains(u'=') ? part.section(u'=', 1) : QString();
            break;
        }
    }
    RKPluginHttp http;
    QMultiMap<QString, QVariant> extras;
    extras.insert(QStringLiteral("oauth_verifier"), verifier);
    const RKHttpReply reply = http.send(
        "POST", signedRequest("POST", webUrl(QStringLiteral("/oauth/access_token")),
                              {consumerKey, consumerSecret, mRequestTokenKey, mRequestTokenSecret}, extras));
    {
        QMutexLocker locked(&mMutex);
        // Later callbacks are ignored until authenticateWithWindow() sets this again.
        loginRequestSent = false;
    }
    const auto fields = RKOAuth1::formFields(reply.body);
    if (reply.status != 200 || fields.value(QStringLiteral("oauth_token")).isEmpty()) {
        // A refusal by the service is reported with an empty error, just like a cancelled sign-in;
        // a transport failure keeps its own.
        loginDidEnd(false, reply.transportFailed() ? transportErrorOfReply(reply) : platform::Error());
        return;
    }
    // Stored before the completion runs, so that the completion can already make signed requests.
    saveAcessToken(fields.value(QStringLiteral("oauth_token")),
                   fields.value(QStringLiteral("oauth_token_secret")));
    loginDidEnd(true, {});
}

void BFTumblrSession::loginDidEnd(bool signedIn, const platform::Error &error)
{
    LoginCompletion completion;
    {
        QMutexLocker locked(&mMutex);
        if (!signedIn) {
            mRequestTokenKey.clear();
            mRequestTokenSecret.clear();
        } else {
            mLoginStatus = true;
        }
        // Taken out under the lock and called after it is released: the completion may call
        // methods that lock the same mutex, and a second end of the same sign-in finds nothing
        // left to call.
        completion = std::move(mLoginSessionDelegate);
        mLoginSessionDelegate = nullptr;
    }
    if (completion)
        completion(signedIn, error);
}

void BFTumblrSession::saveAcessToken(const QString &key, const QString &secret)
{
    // The old entries must go before the new ones are written: both use the same record key, so
    // deleting afterwards would remove the new record.
    if (loginInfo)
        loginInfo->deleteCredentials();
    {
        QMutexLocker locked(&mMutex);
        mAccessTokenKey = key;
        mAccessTokenSecret = secret;
    }
    // An empty key is how logout() forgets the sign-in: nothing new is stored.
    if (key.isEmpty())
        return;
    loginInfo = std::make_shared<BFSessionLoginInfo>(kTumblrSiteId, key, secret);
    // The result is not needed to go on: if the keyring refuses, the token in memory still serves
    // this run.
    loginInfo->saveCredentials();
}

// Reads the keyring before taking the lock. When nothing is stored, a token already in memory is
// left alone, and the result is then still true.
bool BFTumblrSession::restoreAcessToken()
{
    loginInfo = BFSessionLoginInfo::restoreAuthenticationInfo();
    QMutexLocker locked(&mMutex);
    if (loginInfo) {
        mAccessTokenKey = loginInfo->tokenKey;
        mAccessTokenSecret = loginInfo->mToken;
    }
    return !mAccessTokenKey.isEmpty();
}

bool BFTumblrSession::resumeSession()
{
    const bool restored = restoreAcessToken();
    QMutexLocker locked(&mMutex);
    mLoginStatus = restored;
    return restored;
}

void BFTumblrSession::logout()
{
    {
        // This lock ends with its block because saveAcessToken() takes the same mutex itself.
        QMutexLocker locked(&mMutex);
        mRequestTokenKey.clear();
        mRequestTokenSecret.clear();
    }
    saveAcessToken({}, {});
    QMutexLocker locked(&mMutex);
    mLoginStatus = false;
}

// Turns a failed answer into an error and, on a 401, signs out as a side effect. Other statuses,
// such as 500, keep the stored sign-in.
platform::Error BFTumblrSession::failureOfAnswer(const RKHttpReply &reply)
{
    // Qt marks a 401 as a reply error too, but transportFailed() counts errors just below status
    // 400, so a refusal gets past this test.
    if (reply.transportFailed())
        return transportErrorOfReply(reply);
    if (reply.status != 401)
        return platform::Error(QStringLiteral("HTTP"), reply.status);
    qCInfo(lcTumblr) << "the service no longer takes the sign-in; it is forgotten";
    logout();
    return refusingSignIn(
        platform::Error::withDescription(QStringLiteral("HTTP"), reply.status, kInvalidAuthError));
}

std::optional<QVariantMap> BFTumblrSession::requestForUserInfo(platform::Error *error)
{
    RKPluginHttp http;
    const QUrl url = apiUrl(QStringLiteral("/v2/user/info"));
    const RKHttpReply reply = http.send("GET", signedRequest("GET", url, credentials()));
    // The second test catches a 200 whose body was cut short, which failureOfAnswer() then reports
    // as a transport error.
    if (reply.status != 200 || !reply.succeeded()) {
        // Worked out even when the caller wants no error, because it may have to forget the
        // sign-in.
        const platform::Error failure = failureOfAnswer(reply);
        if (error)
            *error = failure;
        return std::nullopt;
    }
    // Each missing level reads as an empty object, so an answer of another shape gives an empty
    // map, not nullopt. {"response":{"user":{"name":"a"}}} gives a map with "name" set to "a".
    const QJsonObject user = QJsonDocument::fromJson(reply.body)
                                 .object()
                                 .value(QStringLiteral("response"))
                                 .toObject()
                                 .value(QStringLiteral("user"))
                                 .toObject();
    return user.toVariantMap();
}
