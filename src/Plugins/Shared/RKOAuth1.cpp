/*
 * Signs requests with OAuth 1.0a and reads form-encoded replies. signedParameters() gathers the
 * oauth_ parameters, signs them together with the caller's own and returns the oauth_ set;
 * authorizationHeader() writes that set out as one header value. Nothing is kept between calls.
 */
#include "Plugins/Shared/RKOAuth1.h"

#include "Plugins/Shared/RKOAuth2SignIn.h"

#include <QDateTime>
#include <QOAuth1Signature>
#include <QUrlQuery>

namespace RKOAuth1 {

QMultiMap<QString, QVariant> signedParameters(const QByteArray &method, const QUrl &url,
                                              const Credentials &credentials,
                                              const QMultiMap<QString, QVariant> &parameters,
                                              const QMultiMap<QString, QVariant> &oauthExtras)
{
    // QMultiMap::insert adds instead of replacing, so the extras must not repeat a name set below.
    QMultiMap<QString, QVariant> oauth = oauthExtras;
    oauth.insert(QStringLiteral("oauth_consumer_key"), credentials.consumerKey);
    oauth.insert(QStringLiteral("oauth_nonce"), randomUrlSafeText(16));
    oauth.insert(QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1"));
    oauth.insert(QStringLiteral("oauth_timestamp"), QString::number(QDateTime::currentSecsSinceEpoch()));
    oauth.insert(QStringLiteral("oauth_version"), QStringLiteral("1.0"));
    // Without a token, as when a request token is asked for, the parameter is left out of both the
    // signature and the result.
    if (!credentials.token.isEmpty())
        oauth.insert(QStringLiteral("oauth_token"), credentials.token);
    // The signature covers the caller's parameters too, but they are not returned: the caller has
    // to send them itself, unchanged.
    QMultiMap<QString, QVariant> signed_ = parameters;
    for (auto entry = oauth.cbegin(); entry != oauth.cend(); ++entry)
        signed_.insert(entry.key(), entry.value());
    // The method must be GET or POST, since anything but "GET" is signed as POST.
    QOAuth1Signature signature(url, credentials.consumerSecret, credentials.tokenSecret,
                               method == "GET" ? QOAuth1Signature::HttpRequestMethod::Get
                                               : QOAuth1Signature::HttpRequestMethod::Post,
                               signed_);
    // Added last because the signature cannot cover itself.
    oauth.insert(QStringLiteral("oauth_signature"), QString::fromLatin1(signature.hmacSha1().toBase64()));
    return oauth;
}

QByteArray authorizationHeader(const QByteArray &method, const QUrl &url, const Credentials &credentials,
                               const QMultiMap<QString, QVariant> &parameters,
                               const QMultiMap<QString, QVariant> &oauthExtras)
{
    const QMultiMap<QString, QVariant> oauth =
        signedParameters(method, url, credentials, parameters, oauthExtras);
    QByteArray header = "OAuth ";
    bool first = true;
    for (auto entry = oauth.cbegin(); entry != oauth.cend(); ++entry) {
        if (!first)
            header += ", ";
        first = false;
        // Base64 may hold "+", "/" and "=", so a signature "a+b=" goes out as "a%2Bb%3D".
        header += QUrl::toPercentEncoding(entry.key()) + "=\"" +
                  QUrl::toPercentEncoding(entry.value().toString()) + '"';
    }
    return header;
}

QMultiMap<QString, QString> formFields(const QByteArray &body)
{
    QMultiMap<QString, QString> fields;
    // "oauth_token=a%2Fb" gives the value "a/b". A body without the expected fields simply lacks
    // them in the map, which callers test for.
    const QUrlQuery query(QString::fromUtf8(body));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        fields.insert(key, value);
    return fields;
}

} // namespace RKOAuth1
