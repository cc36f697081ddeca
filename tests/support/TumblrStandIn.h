#pragma once

// A stand-in for Tumblr on loopback, speaking what the program uses of its documented interface: the
// three OAuth 1.0a endpoints (the authorisation page sends the browser straight on to the registered
// callback with a verifier), the user's record with two blogs, and the photo or video post (multipart,
// signed over "type" and "caption"). Every signed call is checked against the consumer's and the
// token's secrets; what was posted is kept. The person can take the program's access back (the service
// then answers 401 to its token, which never expires otherwise); the next sign-in grants a new token.

#include "support/LoopbackHttpServer.h"
#include "support/OAuth1Signed.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiMap>
#include <QOAuth1Signature>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class TumblrStandIn : public LoopbackHttpServer {
public:
    struct Post {
        QString blog;
        QString type;
        QString caption;
        QString fileName;
        QString contentType;
        QByteArray bytes;
    };

    TumblrStandIn(QString consumerKey, QString consumerSecret, QString callback)
        : mKey(std::move(consumerKey)), mSecret(std::move(consumerSecret)), mCallback(std::move(callback))
    {
        routes();
    }
    ~TumblrStandIn() override { stop(); }

    void refusePostsWith(int status) { mPostStatus = status; }
    // The authorisation page waits for the person (true): it is a page whose whole area, in the colour
    // kAllowColour, is the link that allows the program; else it sends the browser straight on.
    void askOnTheAuthorizationPage(bool ask) { mAsk = ask; }
    static constexpr unsigned kAllowColour = 0x33aa66;
    // The first step of a sign-in is answered with that status (0: as usual).
    void refuseRequestTokensWith(int status) { mRequestTokenStatus = status; }
    // Posts are answered with a success whose body the connection cuts short (true), or as usual.
    void cutPostAnswers(bool cut) { mCutPosts = cut; }
    // The access of the token granted last is taken back.
    void revokeAccess()
    {
        std::lock_guard lock(mMutex);
        mRevoked = true;
    }
    int accessGrants() const { return mAccessGrants; }
    // The token key and secret of the sign-in that was granted n-th (from 1).
    static QString accessToken(int n)
    {
        return n <= 1 ? QStringLiteral("access-token") : QStringLiteral("access-token-%1").arg(n);
    }
    static QString accessSecret(int n)
    {
        return n <= 1 ? QStringLiteral("access-secret") : QStringLiteral("access-secret-%1").arg(n);
    }
    std::vector<Post> posts() const
    {
        std::lock_guard lock(mMutex);
        return mPosts;
    }
    int badSignatures() const { return mBadSignatures; }

private:
    // The OAuth parameters of the call's header, decoded.
    static QMultiMap<QString, QVariant> oauthParameters(const httplib::Request &request)
    {
        QMultiMap<QString, QVariant> parameters;
        QString header = QString::fromStdString(request.get_header_value("Authorization"));
        if (!header.startsWith(QLatin1String("OAuth ")))
            return parameters;
        for (const QString &part : header.mid(6).split(u',')) {
            const QString field = part.trimmed();
            const QString key = QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8());
            QString value = field.section(u'=', 1);
            value = value.mid(1, value.size() - 2);
            parameters.insert(key, QUrl::fromPercentEncoding(value.toUtf8()));
        }
        return parameters;
    }
    // Whether the call is signed by the consumer (and the token, whose secret is given).
    bool signedBy(const httplib::Request &request, const QString &token, const QString &tokenSecret,
                  const QMultiMap<QString, QVariant> &fields = {})
    {
        QMultiMap<QString, QVariant> parameters = oauthParameters(request);
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            parameters.insert(field.key(), field.value());
        if (!oauth1Signed(parameters, QUrl(address() + QString::fromStdString(request.path)), request.method,
                          mKey, mSecret, token, tokenSecret)) {
            ++mBadSignatures;
            return false;
        }
        return true;
    }
    // Whether the call is signed with the token granted last, which the person has not taken back; a
    // refused call is answered so.
    bool signedByTheGrantedToken(const httplib::Request &request, httplib::Response &response,
                                 const QMultiMap<QString, QVariant> &fields = {})
    {
        int grant = 0;
        bool revoked = false;
        {
            std::lock_guard lock(mMutex);
            grant = std::max(int(mAccessGrants), 1);
            revoked = mRevoked;
        }
        if (!signedBy(request, accessToken(grant), accessSecret(grant), fields) || revoked) {
            json(response, 401, {});
            return false;
        }
        return true;
    }
    static void json(httplib::Response &response, int status, const QJsonObject &body)
    {
        response.status = status;
        response.set_content(
            QJsonDocument(QJsonObject{{"meta", QJsonObject{{"status", status}}}, {"response", body}})
                .toJson(QJsonDocument::Compact)
                .toStdString(),
            "application/json");
    }

    void routes()
    {
        mServer.Post("/oauth/request_token", [this](const httplib::Request &request,
                                                    httplib::Response &response) {
            if (!signedBy(request, {}, {})) {
                response.status = 401;
                return;
            }
            if (const int status = mRequestTokenStatus; status != 0) {
                response.status = status;
                return;
            }
            response.set_content(
                "oauth_token=request-token&oauth_token_secret=request-secret&oauth_callback_confirmed=true",
                "application/x-www-form-urlencoded");
        });
        mServer.Get("/oauth/authorize", [this](const httplib::Request &request, httplib::Response &response) {
            if (request.get_param_value("oauth_token") != "request-token") {
                response.status = 400;
                return;
            }
            const QString allowed =
                mCallback + QStringLiteral("?oauth_token=request-token&oauth_verifier=verifier-42");
            if (mAsk) {
                response.set_content(
                    QStringLiteral("<html><body style=\"margin:0\"><a href=\"%1\" style=\"display:block;"
                                   "width:100vw;height:100vh;background:#%2\">Allow</a></body></html>")
                        .arg(allowed, QString::number(kAllowColour, 16))
                        .toStdString(),
                    "text/html");
                return;
            }
            response.status = 302;
            response.set_header("Location", allowed.toStdString());
        });
        mServer.Post(
            "/oauth/access_token", [this](const httplib::Request &request, httplib::Response &response) {
                if (!signedBy(request, QStringLiteral("request-token"), QStringLiteral("request-secret")) ||
                    oauthParameters(request).value(QStringLiteral("oauth_verifier")).toString() !=
                        QLatin1String("verifier-42")) {
                    response.status = 401;
                    return;
                }
                int grant = 0;
                {
                    std::lock_guard lock(mMutex);
                    grant = ++mAccessGrants;
                    mRevoked = false;
                }
                response.set_content(QStringLiteral("oauth_token=%1&oauth_token_secret=%2")
                                         .arg(accessToken(grant), accessSecret(grant))
                                         .toStdString(),
                                     "application/x-www-form-urlencoded");
            });
        mServer.Get("/v2/user/info", [this](const httplib::Request &request, httplib::Response &response) {
            if (!signedByTheGrantedToken(request, response))
                return;
            json(response, 200,
                 {{"user",
                   QJsonObject{
                       {"name", "tester"},
                       {"blogs",
                        QJsonArray{QJsonObject{{"name", "shots"}, {"url", "https://shots.tumblr.com/"}},
                                   QJsonObject{{"name", "notes"}, {"url", "https://notes.tumblr.com/"}}}}}}});
        });
        mServer.Post(R"(/v2/blog/([^/]+)/post)", [this](const httplib::Request &request,
                                                        httplib::Response &response) {
            QMultiMap<QString, QVariant> fields;
            fields.insert(QStringLiteral("type"),
                          QString::fromStdString(request.get_file_value("type").content));
            fields.insert(QStringLiteral("caption"),
                          QString::fromStdString(request.get_file_value("caption").content));
            if (!signedByTheGrantedToken(request, response, fields))
                return;
            if (const int status = mPostStatus; status != 0) {
                json(response, status, {});
                return;
            }
            if (mCutPosts) {
                response.status = 201;
                response.set_content_provider(1000, "application/json",
                                              [](size_t, size_t, httplib::DataSink &) { return false; });
                return;
            }
            const auto data = request.get_file_value("data");
            std::lock_guard lock(mMutex);
            mPosts.push_back(
                {QString::fromStdString(request.matches[1]), fields.value(QStringLiteral("type")).toString(),
                 fields.value(QStringLiteral("caption")).toString(), QString::fromStdString(data.filename),
                 QString::fromStdString(data.content_type), QByteArray::fromStdString(data.content)});
            json(response, 201, {{"id", 4242}});
        });
    }

    QString mKey;
    QString mSecret;
    QString mCallback;
    mutable std::mutex mMutex;
    std::vector<Post> mPosts;
    std::atomic<int> mPostStatus{0};
    std::atomic<bool> mCutPosts{false};
    std::atomic<int> mRequestTokenStatus{0};
    std::atomic<bool> mAsk{false};
    std::atomic<int> mAccessGrants{0};
    bool mRevoked = false;
    std::atomic<int> mBadSignatures{0};
};

} // namespace testsupport
