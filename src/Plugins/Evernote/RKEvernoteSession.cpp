/*
 * Holds the Evernote sign-in and makes the service calls that depend on it. Signing in takes two
 * steps: authenticateWithWindow fetches temporary credentials and opens the browser, then
 * signInAnswered trades the verifier for a token, stores it and ends through loginDidEnd. The
 * service methods take a copy of the sign-in from login() and send their request through call(),
 * which also handles cancelling and expired tokens. mMutex guards the sign-in, the temporary
 * token, the cancelled flag, the running calls and the completion; it is not recursive, so it must
 * be released before calling a method that locks it.
 */
#include "Plugins/Evernote/RKEvernoteSession.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Plugins/Shared/RKBrowserSignIn.h"
#include "Plugins/Shared/RKOAuth1.h"
#include "Plugins/Shared/RKPluginKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QWidget>

Q_LOGGING_CATEGORY(lcEvernote, "ravik.plugins.evernote")

namespace {

const QString kServiceRoot = QStringLiteral("https://www.evernote.com");

// A call of the OAuth endpoint, its parameters (signature included) in the query, as the service
// documents it.
QNetworkRequest oauthRequest(const RKOAuth1::Credentials &credentials,
                             const QMultiMap<QString, QVariant> &extras)
{
    const QUrl endpoint = RKEvernoteSession::serviceUrl(QStringLiteral("/oauth"));
    const QMultiMap<QString, QVariant> fields =
        RKOAuth1::signedParameters("GET", endpoint, credentials, {}, extras);
    QUrlQuery query;
    // QUrlQuery takes its items as already encoded, so each value is encoded first. A value "a+b="
    // goes out as "a%2Bb%3D"; left as it is, the plus could be read as a space and the signature
    // would no longer match.
    for (auto entry = fields.cbegin(); entry != fields.cend(); ++entry)
        query.addQueryItem(entry.key(),
                           QString::fromLatin1(QUrl::toPercentEncoding(entry.value().toString())));
    QUrl url = endpoint;
    url.setQuery(query);
    return RKPluginHttp::request(url);
}

// Decides whether an address may receive the token: scheme, host and port must all equal those of
// the service root. Ports are compared as written, and QUrl::port gives -1 when none is named, so
// an address spelling out :443 does not match a root without a port.
bool sameService(const QUrl &address)
{
    const QUrl root = RKEvernoteSession::serviceUrl(QStringLiteral("/"));
    return RKServiceKeys::isSafeAddress(address) && address.scheme() == root.scheme() &&
           address.host() == root.host() && address.port() == root.port();
}

platform::Error failureOfReply(const RKHttpReply &reply)
{
    // Transport failures and cancels keep their own domain and code and change only their text.
    // Any other reply is reported under "HTTP" with its status as the code, for example 503.
    if (reply.transportFailed() || reply.cancelled()) {
        platform::Error error = transportErrorOfReply(reply);
        return platform::Error::withDescription(
            error.domain(), error.code(),
            platform::localized(QStringLiteral("Network connection error for upload")));
    }
    return platform::Error::withDescription(QStringLiteral("HTTP"), reply.status,
                                            platform::localized(QStringLiteral("Internal error for upload")));
}

// The error of a call made while nobody is signed in: the person signs in again.
platform::Error signedOut()
{
    return refusingSignIn(platform::Error::withDescription(
        edam::kEvernoteErrorDomain, edam::kAuthExpired,
        platform::localized(QStringLiteral("Authentication Expired error message"))));
}

} // namespace

RKEvernoteSession *RKEvernoteSession::sharedSession()
{
    // The lock keeps two threads from each creating a session on first use. The session is not
    // deleted here, so callbacks can hold its bare pointer.
    static QMutex lock;
    static RKEvernoteSession *session = nullptr;
    QMutexLocker locked(&lock);
    if (!session) {
        const QVariantMap keys = RKServiceKeys::keysForSite(kEverNoteSiteid);
        session = new RKEvernoteSession(keys.value(QStringLiteral("ConsumerKey")).toString(),
                                        keys.value(QStringLiteral("ConsumerSecret")).toString());
    }
    return session;
}

RKEvernoteSession::RKEvernoteSession(QString consumerKey, QString consumerSecret)
    : mConsumerKey(std::move(consumerKey)), mConsumerSecret(std::move(consumerSecret))
{
}

bool RKEvernoteSession::hasConsumer() const
{
    return !mConsumerKey.isEmpty() && !mConsumerSecret.isEmpty();
}

QUrl RKEvernoteSession::serviceUrl(const QString &path)
{
    return RKServiceKeys::serviceUrl(kEverNoteSiteid, QUrl(kServiceRoot + path));
}

// Gives the sign-in from memory, or else from the keyring, and then keeps it in memory. Returning
// a copy lets callers use the token without holding the mutex.
std::optional<RKEvernoteSession::Login> RKEvernoteSession::login()
{
    {
        QMutexLocker locked(&mMutex);
        if (mLogin)
            return mLogin;
    }
    // The keyring is read with the mutex released, so a slow keyring does not hold up a cancel.
    const std::optional<QString> stored = RKPluginKeychain::findPassword(kEverNoteSiteid, kEvernoteLoginKey);
    if (!stored)
        return std::nullopt;
    // Text that is not valid JSON becomes an empty object, so the token is empty and the test
    // below treats it as no sign-in.
    const QJsonObject fields = QJsonDocument::fromJson(stored->toUtf8()).object();
    Login found{fields.value(QStringLiteral("token")).toString(),
                fields.value(QStringLiteral("noteStoreUrl")).toString(),
                fields.value(QStringLiteral("shard")).toString(),
                fields.value(QStringLiteral("userId")).toString()};
    // The note store address is checked again after being read back, because the token will be
    // sent to it.
    if (found.token.isEmpty() || !sameService(QUrl(found.noteStoreUrl)))
        return std::nullopt;
    QMutexLocker locked(&mMutex);
    mLogin = found;
    return mLogin;
}

bool RKEvernoteSession::storeLogin(const Login &login)
{
    const QJsonObject fields{{QStringLiteral("token"), login.token},
                             {QStringLiteral("noteStoreUrl"), login.noteStoreUrl},
                             {QStringLiteral("shard"), login.shard},
                             {QStringLiteral("userId"), login.userId}};
    platform::Error error;
    // The keyring comes first: if it refuses, mLogin keeps its former value and the sign-in counts
    // as failed, so memory does not hold a new token that would be lost at exit.
    if (!RKPluginKeychain::storePassword(
            kEverNoteSiteid, kEvernoteLoginKey,
            QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)), &error)) {
        qCWarning(lcEvernote).noquote()
            << "the keyring did not keep the sign-in:" << error.localizedDescription();
        return false;
    }
    QMutexLocker locked(&mMutex);
    mLogin = login;
    return true;
}

bool RKEvernoteSession::isAuthenticated()
{
    return login().has_value();
}

void RKEvernoteSession::logout()
{
    {
        // The scope ends before the keyring is touched. Both the copy in memory and the stored one
        // must go, as login() would otherwise restore the token from the keyring.
        QMutexLocker locked(&mMutex);
        mLogin.reset();
        mRequestToken.clear();
        mRequestTokenSecret.clear();
    }
    RKPluginKeychain::deletePassword(kEverNoteSiteid, kEvernoteLoginKey);
}

void RKEvernoteSession::cancelAllOperations()
{
    {
        // Aborting under the mutex keeps the pointers valid: call() takes its object out of mCalls
        // under the same mutex before that object is destroyed.
        QMutexLocker locked(&mMutex);
        mCancelled = true;
        for (RKPluginHttp *http : std::as_const(mCalls))
            http->abort();
    }
    // mSignIn is created and opened on the main thread, so it is cancelled there too.
    platform::onMainThread([this] {
        if (mSignIn)
            mSignIn->cancel();
    });
}

void RKEvernoteSession::clearCancelledFlag()
{
    QMutexLocker locked(&mMutex);
    mCancelled = false;
}

void RKEvernoteSession::authenticateWithWindow(QWidget *window, LoginCompletion completion)
{
    {
        // Stored before anything can fail, because loginDidEnd finds the completion here on every
        // path that follows.
        QMutexLocker locked(&mMutex);
        mLoginCompletion = std::move(completion);
    }
    if (!hasConsumer()) {
        loginDidEnd(false, platform::Error::withDescription(kEverNoteSiteid, -1, kInvalidAuthError));
        return;
    }
    // The loopback address the service sends the browser back to, on the main thread.
    QPointer<QWidget> sheetWindow = window;
    QString redirect;
    // The final true makes this wait. The block captures locals by reference and fills in
    // redirect, which is read straight afterwards.
    platform::onMainThread(
        [&] {
            auto *signIn = new RKBrowserSignIn(
                platform::localized(QStringLiteral("EVERNOTE_SIGN_IN_WAITING")), sheetWindow);
            // Listening has to start before the service is asked for anything, since the resulting
            // address is sent along as oauth_callback.
            if (!signIn->listen()) {
                delete signIn;
                return;
            }
            mSignIn = signIn;
            redirect = signIn->redirectUri();
        },
        true);
    // Still empty when listening failed, as the block above returned before setting it.
    if (redirect.isEmpty()) {
        loginDidEnd(false,
                    platform::Error::withDescription(QStringLiteral("NSURLErrorDomain"), -1004,
                                                     QStringLiteral("No loopback address to sign in on")));
        return;
    }
    // The temporary credentials, on the thread that asked.
    RKPluginHttp http;
    QMultiMap<QString, QVariant> extras;
    extras.insert(QStringLiteral("oauth_callback"), redirect);
    // The token and its secret are empty because none has been given yet; this call is signed with
    // the consumer pair alone.
    const RKHttpReply reply = http.send("GET", oauthRequest({mConsumerKey, mConsumerSecret, {}, {}}, extras));
    const auto fields = RKOAuth1::formFields(reply.body);
    if (reply.status != 200 || fields.value(QStringLiteral("oauth_token")).isEmpty()) {
        qCWarning(lcEvernote) << "the service gave no temporary credentials, status" << reply.status;
        loginDidEnd(false, failureOfReply(reply));
        return;
    }
    QString token;
    {
        QMutexLocker locked(&mMutex);
        // A cancel may have arrived during the call above. It is tested under the lock that also
        // covers storing the token, so a cancelled sign-in leaves no temporary token behind.
        if (mCancelled) {
            // loginDidEnd locks mMutex itself, so keeping it locked here would deadlock.
            locked.unlock();
            loginDidEnd(false, {});
            return;
        }
        mRequestToken = token = fields.value(QStringLiteral("oauth_token"));
        mRequestTokenSecret = fields.value(QStringLiteral("oauth_token_secret"));
    }
    QUrl page = serviceUrl(QStringLiteral("/OAuth.action"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("oauth_token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    page.setQuery(query);
    // This block is not waited for and may run after the method has returned, so page and token
    // are captured by value.
    platform::onMainThread([this, page, token] {
        // The QPointer is null once the sign-in object has been deleted; the completion still has
        // to be told.
        if (!mSignIn) {
            loginDidEnd(false, {});
            return;
        }
        // The first function matches an answer to this sign-in by its oauth_token, so one
        // belonging to another attempt does not match. The second carries on with the verifier.
        mSignIn->open(
            page,
            [token](const QUrlQuery &answer) {
                return answer.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded) == token;
            },
            [this](const QUrlQuery &answer, const platform::Error &error) { signInAnswered(answer, error); });
    });
}

// Second half of the sign-in: exchanges the verifier for the lasting token, checks where the note
// store is, stores the result and ends the sign-in. Every path out goes through loginDidEnd.
void RKEvernoteSession::signInAnswered(const QUrlQuery &answer, const platform::Error &error)
{
    // Deleted later rather than at once, because this method runs from a callback held by that
    // very object.
    if (mSignIn)
        mSignIn->deleteLater();
    const QString verifier = answer.queryItemValue(QStringLiteral("oauth_verifier"), QUrl::FullyDecoded);
    if (verifier.isEmpty()) {
        // Cancelled here, or declined on the service's page.
        loginDidEnd(false, error);
        return;
    }
    RKOAuth1::Credentials credentials;
    {
        // The temporary pair is copied under the lock, so the network call below runs without
        // holding it.
        QMutexLocker locked(&mMutex);
        credentials = {mConsumerKey, mConsumerSecret, mRequestToken, mRequestTokenSecret};
    }
    RKPluginHttp http;
    QMultiMap<QString, QVariant> extras;
    extras.insert(QStringLiteral("oauth_verifier"), verifier);
    const RKHttpReply reply = http.send("GET", oauthRequest(credentials, extras));
    const auto fields = RKOAuth1::formFields(reply.body);
    const Login fresh{
        fields.value(QStringLiteral("oauth_token")), fields.value(QStringLiteral("edam_noteStoreUrl")),
        fields.value(QStringLiteral("edam_shard")), fields.value(QStringLiteral("edam_userId"))};
    if (reply.status != 200 || fresh.token.isEmpty()) {
        // A 401 is passed on as an empty error; other statuses get the general description.
        loginDidEnd(false, reply.status == 401 ? platform::Error() : failureOfReply(reply));
        return;
    }
    // The token goes to the note store of the same service only.
    if (!sameService(QUrl(fresh.noteStoreUrl))) {
        qCWarning(lcEvernote) << "the service named a note store elsewhere; the sign-in is refused";
        loginDidEnd(false, platform::Error::withDescription(kEverNoteSiteid, -1, kInvalidAuthError));
        return;
    }
    qCInfo(lcEvernote) << "the service gave the sign-in of shard" << fresh.shard;
    // Storing must come before reporting success: the authenticator's completion calls getUser at
    // once, and that reads the stored sign-in.
    if (!storeLogin(fresh)) {
        loginDidEnd(false, platform::Error::withDescription(
                               kEverNoteSiteid, -1, QStringLiteral("The keyring did not keep the sign-in")));
        return;
    }
    loginDidEnd(true, {});
}

// The single end of a sign-in. It clears the temporary token and moves the completion out of the
// member, so a second end for the same sign-in finds nothing to call.
void RKEvernoteSession::loginDidEnd(bool signedIn, const platform::Error &error)
{
    LoginCompletion completion;
    {
        QMutexLocker locked(&mMutex);
        mRequestToken.clear();
        mRequestTokenSecret.clear();
        completion = std::move(mLoginCompletion);
        mLoginCompletion = nullptr;
    }
    // Called after the lock is released, because the completion can come back into the session;
    // getUser, for one, locks the same mutex in login().
    if (completion)
        completion(signedIn, error);
}

// Sends one Thrift message to the given store and reads its answer, blocking until it is there. An
// empty result comes from a cancel, a failed transfer or an error in the answer.
std::optional<edam::ThriftValue> RKEvernoteSession::call(const QUrl &store, const QByteArray &name,
                                                         const QByteArray &body, platform::Error *error)
{
    RKPluginHttp http;
    {
        QMutexLocker locked(&mMutex);
        // Testing the flag and adding to mCalls happen under one lock, so a cancel cannot slip
        // between them: either the flag is seen here, or the cancel finds this call in the set and
        // aborts it.
        if (mCancelled) {
            // A made-up cancelled reply goes through failureOfReply, so a call refused beforehand
            // reports its error the same way as one aborted midway.
            RKHttpReply cancelled;
            cancelled.error = QNetworkReply::OperationCanceledError;
            *error = failureOfReply(cancelled);
            return std::nullopt;
        }
        mCalls.insert(&http);
    }
    QNetworkRequest request = RKPluginHttp::request(store);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-thrift"));
    request.setRawHeader("Accept", "application/x-thrift");
    const RKHttpReply reply = http.send("POST", request, body);
    {
        // Must happen before http goes out of scope, or a later cancel would abort a destroyed
        // object.
        QMutexLocker locked(&mMutex);
        mCalls.remove(&http);
    }
    // An answer cut short is no answer.
    if (reply.status != 200 || reply.error != QNetworkReply::NoError) {
        *error = failureOfReply(reply);
        return std::nullopt;
    }
    // The service's own refusals come inside a reply of status 200, so they show up here and not
    // in the status test above.
    std::optional<edam::ThriftValue> result = edam::resultOfAnswer(reply.body, name, error);
    // Only an expired or invalid sign-in is forgotten. Other errors, such as the notebook limit,
    // leave the token in place.
    if (!result && error->domain() == edam::kEvernoteErrorDomain &&
        (error->code() == edam::kAuthExpired || error->code() == edam::kInvalidAuth)) {
        // The service has no refresh: the person signs in again.
        qCInfo(lcEvernote) << "the service no longer takes the sign-in; it is forgotten";
        logout();
        *error = refusingSignIn(*error);
    }
    return result;
}

std::optional<QVariantMap> RKEvernoteSession::getUser(platform::Error *error)
{
    const std::optional<Login> signedIn = login();
    if (!signedIn) {
        *error = signedOut();
        return std::nullopt;
    }
    // The user store has a fixed path on the service, unlike the note store, whose address came
    // with the sign-in.
    const std::optional<edam::ThriftValue> user =
        call(serviceUrl(QStringLiteral("/edam/user")), "getUser", edam::getUserCall(signedIn->token), error);
    // When there is no value, call() has already filled in the error. A value of another type is a
    // well-formed answer without a user, so its error is set here.
    if (!user || user->type != edam::TType::Struct) {
        if (user)
            *error = platform::Error::withDescription(QStringLiteral("Thrift"), -1, kInvalidUserError);
        return std::nullopt;
    }
    return edam::userRecord(*user);
}

std::optional<QVariantList> RKEvernoteSession::listNotebooks(platform::Error *error)
{
    const std::optional<Login> signedIn = login();
    if (!signedIn) {
        *error = signedOut();
        return std::nullopt;
    }
    const std::optional<edam::ThriftValue> list =
        call(QUrl(signedIn->noteStoreUrl), "listNotebooks", edam::listNotebooksCall(signedIn->token), error);
    if (!list)
        return std::nullopt;
    QVariantList notebooks;
    // Items that are not structs are skipped. An account without notebooks gives an empty list,
    // which is a success and differs from nullopt.
    for (const edam::ThriftValue &notebook : list->items)
        if (notebook.type == edam::TType::Struct)
            notebooks.append(edam::notebookRecord(notebook));
    return notebooks;
}

std::optional<QVariantMap> RKEvernoteSession::createNotebook(const QString &name, platform::Error *error)
{
    const std::optional<Login> signedIn = login();
    if (!signedIn) {
        *error = signedOut();
        return std::nullopt;
    }
    const std::optional<edam::ThriftValue> notebook =
        call(QUrl(signedIn->noteStoreUrl), "createNotebook", edam::createNotebookCall(signedIn->token, name),
             error);
    if (!notebook)
        return std::nullopt;
    return edam::notebookRecord(*notebook);
}

std::optional<QString> RKEvernoteSession::createNote(edam::NewNote note, platform::Error *error)
{
    const std::optional<Login> signedIn = login();
    if (!signedIn) {
        *error = signedOut();
        return std::nullopt;
    }
    const std::optional<edam::ThriftValue> created =
        call(QUrl(signedIn->noteStoreUrl), "createNote", edam::createNoteCall(signedIn->token, note), error);
    if (!created)
        return std::nullopt;
    // The identifier is taken from field 1 of the returned note; shareNote needs it afterwards.
    return created->text(1);
}

std::optional<QString> RKEvernoteSession::shareNote(const QString &noteGuid, platform::Error *error)
{
    const std::optional<Login> signedIn = login();
    if (!signedIn) {
        *error = signedOut();
        return std::nullopt;
    }
    const std::optional<edam::ThriftValue> key = call(QUrl(signedIn->noteStoreUrl), "shareNote",
                                                      edam::shareNoteCall(signedIn->token, noteGuid), error);
    // An empty key counts as no key, since the share address ends with it and would lead nowhere.
    if (!key || key->type != edam::TType::String || key->bytes.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(key->bytes);
}
