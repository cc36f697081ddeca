/*
 * Runs the browser half of an OAuth 2 authorization code sign-in with PKCE. start() opens the
 * loopback listener first, because its address is part of the page's query, then hands
 * RKBrowserSignIn one callback that recognises the answer by its state and one that turns it into
 * a Grant or an error. Both that path and cancel() end in finish(). Trading the code for a token
 * is left to the receiver of the Grant.
 */
#include "Plugins/Shared/RKOAuth2SignIn.h"

#include "Plugins/Shared/RKBrowserSignIn.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWidget>

// The count must be a multiple of 4: whole 32-bit words are filled, and left-over bytes would stay
// uninitialised. 24 bytes become 32 characters, 48 become 64.
QString randomUrlSafeText(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

RKOAuth2SignIn::RKOAuth2SignIn(const QUrl &authorizationUrl, const QString &clientId, const QString &scope,
                               const QString &waitingText, QWidget *window, Completion completion)
    : mAuthorizationUrl(authorizationUrl), mClientId(clientId), mScope(scope), mWaitingText(waitingText),
      mWindow(window), mCompletion(std::move(completion))
{
}

RKOAuth2SignIn::~RKOAuth2SignIn() = default;

bool RKOAuth2SignIn::start()
{
    mBrowser = new RKBrowserSignIn(mWaitingText, mWindow);
    mBrowser->setParent(this);
    // The completion is not called on this path; the false result is the one sign of failure.
    if (!mBrowser->listen())
        return false;
    mState = randomUrlSafeText(24);
    // 64 characters, within the 43 to 128 that PKCE allows for a verifier.
    mCodeVerifier = randomUrlSafeText(48);
    const QString redirectUri = mBrowser->redirectUri();
    // The browser sees just this hash; the verifier itself travels in the Grant, for the token
    // request to prove it comes from the same sign-in.
    const QByteArray challenge =
        QCryptographicHash::hash(mCodeVerifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QUrl url = mAuthorizationUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), mClientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("scope"), mScope);
    query.addQueryItem(QStringLiteral("state"), mState);
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("access_type"), QStringLiteral("offline"));
    // Replaces a query the authorization address may already have had.
    url.setQuery(query);
    mBrowser->open(
        url,
        [this](const QUrlQuery &answer) { return answer.queryItemValue(QStringLiteral("state")) == mState; },
        [this, redirectUri](const QUrlQuery &answer, const platform::Error &error) {
            // Decoded fully, so "4%2Fab" is handed on as "4/ab".
            const QString code = answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
            if (!code.isEmpty()) {
                finish({code, redirectUri, mCodeVerifier}, {});
                return;
            }
            // No answer at all: the error is passed on as it came, empty for a cancelled sign-in.
            if (answer.isEmpty()) {
                finish({}, error);
                return;
            }
            const QString reason = answer.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
            QVariantMap info{{QStringLiteral("error"), reason}, {platform::kLocalizedDescriptionKey, reason}};
            // A refusal by the person is a cancelled sign-in.
            finish({}, reason == QLatin1String("access_denied")
                           ? platform::Error(QStringLiteral("NSURLErrorDomain"), -1001, info)
                           : platform::Error(QStringLiteral("OAuth2"), 400, info));
        });
    return true;
}

void RKOAuth2SignIn::cancel()
{
    if (mBrowser)
        mBrowser->cancel();
    // Also ends a sign-in that has no browser yet. If the browser's own cancel has already
    // reported, finish() ignores this call.
    finish({}, {});
}

void RKOAuth2SignIn::finish(const Grant &grant, const platform::Error &error)
{
    if (mFinished)
        return;
    // Set before the completion runs, so a completion that calls cancel() does not get called
    // again.
    mFinished = true;
    if (mCompletion)
        mCompletion(grant, error);
}
