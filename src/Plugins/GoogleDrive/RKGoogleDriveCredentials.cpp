/*
 * Keeps an account's tokens and runs service calls with them, renewing the access token on the
 * way. A request class makes a local credentials object, loads it and hands call a function that
 * builds the request; that function may run twice, with different tokens. Both grants, the code
 * exchange and the refresh, post a form to the token endpoint and pass through takeTokenReply. A
 * refused refresh sets a flag in the object, so the error has to be asked of the same object that
 * made the call.
 */
#include "Plugins/GoogleDrive/RKGoogleDriveCredentials.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Plugins/Shared/RKPluginKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

const QString kTokenAddress = QStringLiteral("https://oauth2.googleapis.com/token");
const QString kRevokeAddress = QStringLiteral("https://oauth2.googleapis.com/revoke");

// Values are encoded before QUrlQuery sees them, because it leaves a plus sign as it is and a form
// decoder reads that as a space. The value a+b goes out as a%2Bb and arrives unchanged.
QByteArray form(const QList<std::pair<QString, QString>> &fields)
{
    QUrlQuery query;
    for (const auto &[key, value] : fields)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query.toString(QUrl::FullyEncoded).toLatin1();
}

QNetworkRequest formRequest(const QUrl &url)
{
    QNetworkRequest request = RKPluginHttp::request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

} // namespace

RKGoogleDriveCredentials::RKGoogleDriveCredentials(const QString &accountId) : mAccountId(accountId)
{
}

QString RKGoogleDriveCredentials::keyChainItemIdForAccount(const QString &accountId)
{
    return QStringLiteral("DriveTest") + accountId;
}

QString RKGoogleDriveCredentials::clientId()
{
    return RKServiceKeys::keyForSite(kGoogleDriveSiteId, QStringLiteral("ClientId"));
}

QString RKGoogleDriveCredentials::clientSecret()
{
    return RKServiceKeys::keyForSite(kGoogleDriveSiteId, QStringLiteral("ClientSecret"));
}

bool RKGoogleDriveCredentials::hasClientKeys()
{
    return RKServiceKeys::hasKeysForSite(kGoogleDriveSiteId, {QStringLiteral("ClientId")});
}

QUrl RKGoogleDriveCredentials::url(const QString &realAddress)
{
    return RKServiceKeys::serviceUrl(kGoogleDriveSiteId, QUrl(realAddress));
}

// With no stored item the members keep what they held. An item that is not valid JSON parses to an
// empty object, so both tokens become empty and the result is false.
bool RKGoogleDriveCredentials::load()
{
    const std::optional<QString> stored =
        RKPluginKeychain::findPassword(keyChainItemIdForAccount(mAccountId), kGoogleDriveSiteId);
    if (!stored)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(stored->toUtf8()).object();
    mAccessToken = object.value(QStringLiteral("access_token")).toString();
    mRefreshToken = object.value(QStringLiteral("refresh_token")).toString();
    return canAuthorize();
}

bool RKGoogleDriveCredentials::save() const
{
    const QJsonObject object{{QStringLiteral("access_token"), mAccessToken},
                             {QStringLiteral("refresh_token"), mRefreshToken}};
    return RKPluginKeychain::storePassword(
        keyChainItemIdForAccount(mAccountId), kGoogleDriveSiteId,
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

void RKGoogleDriveCredentials::clear(RKPluginHttp &http)
{
    // Reading the item first lets a freshly made object revoke what is stored. The refresh token
    // is preferred, as it can fetch new access tokens. The answer to the revocation is not looked
    // at: the tokens and the item go either way.
    load();
    const QString token = mRefreshToken.isEmpty() ? mAccessToken : mRefreshToken;
    if (!token.isEmpty())
        http.send("POST", formRequest(url(kRevokeAddress)), form({{QStringLiteral("token"), token}}));
    mAccessToken.clear();
    mRefreshToken.clear();
    RKPluginKeychain::deletePassword(keyChainItemIdForAccount(mAccountId), kGoogleDriveSiteId);
}

bool RKGoogleDriveCredentials::takeTokenReply(const RKHttpReply &reply, platform::Error *error)
{
    const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
    const QString access = object.value(QStringLiteral("access_token")).toString();
    // A 200 without an access token is a failure too. No member has changed yet, so a refused
    // grant leaves the old tokens in place.
    if (reply.status != 200 || access.isEmpty()) {
        if (error)
            *error = reply.transportFailed() ? transportErrorOfReply(reply) : googleDriveErrorOfReply(reply);
        return false;
    }
    mAccessToken = access;
    const QString refreshToken = object.value(QStringLiteral("refresh_token")).toString();
    // An answer to a refresh may leave out the refresh token; the one in hand then stays in use
    // and must not be overwritten with an empty string.
    if (!refreshToken.isEmpty())
        mRefreshToken = refreshToken;
    return true;
}

// Fills the tokens in memory only; keeping them takes a separate save. The redirect address and
// the verifier must match the ones the sign-in page was opened with, or the code is refused.
bool RKGoogleDriveCredentials::exchangeCode(RKPluginHttp &http, const QString &code,
                                            const QString &redirectUri, const QString &codeVerifier,
                                            platform::Error *error)
{
    const RKHttpReply reply =
        http.send("POST", formRequest(url(kTokenAddress)),
                  form({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                        {QStringLiteral("code"), code},
                        {QStringLiteral("redirect_uri"), redirectUri},
                        {QStringLiteral("code_verifier"), codeVerifier},
                        {QStringLiteral("client_id"), clientId()},
                        {QStringLiteral("client_secret"), clientSecret()}}));
    return takeTokenReply(reply, error);
}

std::pair<RKGoogleDriveCredentials::Refresh, RKHttpReply>
RKGoogleDriveCredentials::refresh(RKPluginHttp &http)
{
    if (mRefreshToken.isEmpty())
        return {Refresh::Refused, {}};
    RKHttpReply reply = http.send("POST", formRequest(url(kTokenAddress)),
                                  form({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                        {QStringLiteral("refresh_token"), mRefreshToken},
                                        {QStringLiteral("client_id"), clientId()},
                                        {QStringLiteral("client_secret"), clientSecret()}}));
    if (takeTokenReply(reply, nullptr)) {
        // The next request object loads its tokens from the keyring, so the new ones have to be
        // there.
        save();
        return {Refresh::Refreshed, reply};
    }
    // The token endpoint's answer to a refresh token that has expired or was revoked.
    const QString refusal =
        QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("error")).toString();
    // The test is this narrow because call deletes the stored sign-in on a refusal. A 503, a lost
    // connection or a 400 with another error gives Failed and keeps the item.
    if (!reply.transportFailed() && reply.status == 400 && refusal == QLatin1String("invalid_grant"))
        return {Refresh::Refused, reply};
    return {Refresh::Failed, reply};
}

RKHttpReply RKGoogleDriveCredentials::call(RKPluginHttp &http,
                                           const std::function<RKHttpReply(const QString &token)> &make)
{
    const RKHttpReply reply = make(mAccessToken);
    if (reply.status != 401)
        return reply;
    const auto [outcome, refreshReply] = refresh(http);
    switch (outcome) {
    case Refresh::Refreshed:
        // The member now holds the new token. A second 401 from here goes back to the caller
        // without another refresh.
        return make(mAccessToken);
    case Refresh::Refused:
        // Nothing stored can sign in any more: the person signs in again.
        qCInfo(lcGoogleDrive).noquote()
            << "the service no longer takes the sign-in of account" << mAccountId << "and it is forgotten";
        mSignInRefused = true;
        mAccessToken.clear();
        mRefreshToken.clear();
        RKPluginKeychain::deletePassword(keyChainItemIdForAccount(mAccountId), kGoogleDriveSiteId);
        return reply;
    case Refresh::Failed:
        break;
    }
    // The refresh itself went wrong (no answer, a failure of the service): its failure is the call's.
    return refreshReply;
}

platform::Error RKGoogleDriveCredentials::errorOfReply(const RKHttpReply &reply) const
{
    const platform::Error error = googleDriveErrorOfReply(reply);
    return mSignInRefused ? refusingSignIn(error) : error;
}

platform::Error googleDriveErrorOfReply(const RKHttpReply &reply)
{
    if (reply.transportFailed())
        return transportErrorOfReply(reply);
    const QJsonObject error =
        QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("error")).toObject();
    // An error that is a plain string instead of an object, as the token endpoint sends, leaves
    // the message empty, so a 400 then reads "HTTP 400".
    QString message = error.value(QStringLiteral("message")).toString();
    if (message.isEmpty())
        message = QStringLiteral("HTTP %1").arg(reply.status);
    // The service failed (or answered a success it did not give): it has refused nothing.
    if (reply.status >= 500 || reply.status / 100 == 2)
        return platform::Error::withDescription(kGoogleDriveStatusErrorDomain, reply.status, message);
    // A 403 ends here with code 403, while a 503, or a 200 whose body was of no use, took the
    // branch above.
    return platform::Error::withDescription(kGoogleDrivePermissionError, reply.status, message);
}
