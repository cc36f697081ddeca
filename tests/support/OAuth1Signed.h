#pragma once

// The stand-ins' check of a call signed with OAuth 1.0a (RFC 5849, HMAC-SHA1).

#include <QMultiMap>
#include <QOAuth1Signature>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <string>

namespace testsupport {

// Whether the call's parameters (the OAuth ones with its signature, and the signed fields) sign it as the
// consumer and the token given (none: the consumer alone).
inline bool oauth1Signed(QMultiMap<QString, QVariant> parameters, const QUrl &url, const std::string &method,
                         const QString &key, const QString &secret, const QString &token,
                         const QString &tokenSecret)
{
    const QString signature = parameters.value(QStringLiteral("oauth_signature")).toString();
    parameters.remove(QStringLiteral("oauth_signature"));
    if (parameters.value(QStringLiteral("oauth_consumer_key")).toString() != key ||
        parameters.value(QStringLiteral("oauth_token")).toString() != token)
        return false;
    QOAuth1Signature expected(url, secret, tokenSecret,
                              method == "GET" ? QOAuth1Signature::HttpRequestMethod::Get
                                              : QOAuth1Signature::HttpRequestMethod::Post,
                              parameters);
    return QString::fromLatin1(expected.hmacSha1().toBase64()) == signature;
}

} // namespace testsupport
