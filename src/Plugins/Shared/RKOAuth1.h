#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <QString>
#include <QUrl>
#include <QVariant>

// OAuth 1.0a request signing (RFC 5849, HMAC-SHA1): the value of the "Authorization" header of a request,
// signed over its method, its address and the form parameters given (a multipart body is not signed).
namespace RKOAuth1 {

struct Credentials {
    QString consumerKey;
    QString consumerSecret;
    QString token;
    QString tokenSecret;
};

QByteArray authorizationHeader(const QByteArray &method, const QUrl &url, const Credentials &credentials,
                               const QMultiMap<QString, QVariant> &parameters = {},
                               const QMultiMap<QString, QVariant> &oauthExtras = {});

// The OAuth parameters of a request, its signature among them, for a service that takes them in the query
// of the address rather than in a header.
QMultiMap<QString, QVariant> signedParameters(const QByteArray &method, const QUrl &url,
                                              const Credentials &credentials,
                                              const QMultiMap<QString, QVariant> &parameters = {},
                                              const QMultiMap<QString, QVariant> &oauthExtras = {});

// The fields of a form-encoded answer (a token reply).
QMultiMap<QString, QString> formFields(const QByteArray &body);

} // namespace RKOAuth1
