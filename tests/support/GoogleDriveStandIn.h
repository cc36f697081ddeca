#pragma once

// A stand-in for the Google Drive service on loopback, speaking what the program uses of its documented
// interface: the OAuth 2 authorisation page (which sends the browser straight back with a code), the
// token endpoint (authorisation code with PKCE, refresh), revocation, the files list (folders, over two
// pages), folder creation and the resumable upload. It keeps what it received, and can be told to
// refuse uploads with the service's error replies, to cut the connection in the answer to an upload, to
// let the access token expire once, or to take the sign-in back (the refresh is then refused as the
// service documents it, with invalid_grant).

#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class GoogleDriveStandIn : public LoopbackHttpServer {
public:
    struct Upload {
        QString name;
        QString description;
        QString mimeType;
        QStringList parents;
        QByteArray bytes;
    };

    GoogleDriveStandIn(QString clientId, QString clientSecret)
        : mClientId(std::move(clientId)), mClientSecret(std::move(clientSecret))
    {
        routes();
    }
    ~GoogleDriveStandIn() override { stop(); }

    // The next upload is answered with this status and the service's error body (0: uploads succeed).
    void refuseUploadsWith(int status) { mUploadStatus = status; }
    // Uploads of files whose names begin so are answered with this status and the service's error body,
    // others not.
    void refuseUploadsNamed(const QString &beginning, int status)
    {
        std::lock_guard lock(mMutex);
        mRefusedName = beginning;
        mRefusedNameStatus = status;
    }
    // The Drive holds no folder from now on (none it makes shows in the list either).
    void emptyTheDrive() { mEmpty = true; }
    // How the token endpoint answers a refresh that it would grant.
    enum class RefreshAnswer { Grant, ServerFailure, CutConnection };
    void answerRefreshesWith(RefreshAnswer answer) { mRefreshAnswer = answer; }
    // The connection breaks in the answer to each upload of the file, before the service keeps it.
    void cutUploadAnswers(bool cut) { mCutUploads = cut; }
    // The access token in use stops working: the next call is refused with 401.
    void expireAccessToken()
    {
        std::lock_guard lock(mMutex);
        mAccessToken.clear();
    }
    // The person took the program's access back (or the sign-in expired): neither the access token nor
    // any refresh token given so far works any more.
    void revokeSignIn()
    {
        std::lock_guard lock(mMutex);
        mAccessToken.clear();
        mRefreshTokens.clear();
    }
    // An account signed in before with this refresh token: the token works (again).
    void signedInBefore(const QString &refreshToken)
    {
        std::lock_guard lock(mMutex);
        if (!mRefreshTokens.contains(refreshToken))
            mRefreshTokens.append(refreshToken);
        if (!mIssued.contains(refreshToken))
            mIssued.append(refreshToken);
    }
    // The tokens the program asked the service to revoke, in order.
    QStringList revokedTokens() const
    {
        std::lock_guard lock(mMutex);
        return mRevoked;
    }
    // Every token the service has given out, access and refresh.
    QStringList issuedTokens() const
    {
        std::lock_guard lock(mMutex);
        return mIssued;
    }

    std::vector<Upload> uploads() const
    {
        std::lock_guard lock(mMutex);
        return mUploads;
    }
    int codeGrants() const { return mCodeGrants; }
    int refreshGrants() const { return mRefreshGrants; }
    int refusedForToken() const { return mRefusedForToken; }
    QStringList createdFolders() const
    {
        std::lock_guard lock(mMutex);
        return mCreatedFolders;
    }

private:
    static void json(httplib::Response &response, int status, const QJsonObject &object)
    {
        response.status = status;
        response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                             "application/json");
    }
    static void error(httplib::Response &response, int status, const char *message, const char *reason)
    {
        json(response, status,
             {{"error",
               QJsonObject{{"code", status},
                           {"message", QString::fromLatin1(message)},
                           {"errors", QJsonArray{QJsonObject{{"reason", QString::fromLatin1(reason)},
                                                             {"message", QString::fromLatin1(message)}}}}}}});
    }
    static QUrlQuery form(const httplib::Request &request)
    {
        return QUrlQuery(QString::fromStdString(request.body).replace(u'+', u' '));
    }
    static QString value(const QUrlQuery &query, const char *key)
    {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    // Whether the call carries the access token in use; answers 401 otherwise.
    bool authorized(const httplib::Request &request, httplib::Response &response)
    {
        std::lock_guard lock(mMutex);
        const std::string given = request.get_header_value("Authorization");
        if (!mAccessToken.isEmpty() && given == "Bearer " + mAccessToken.toStdString())
            return true;
        ++mRefusedForToken;
        error(response, 401, "Request had invalid authentication credentials.", "authError");
        return false;
    }
    QString issueToken()
    {
        std::lock_guard lock(mMutex);
        mAccessToken = QStringLiteral("access-%1").arg(++mTokens);
        mIssued.append(mAccessToken);
        return mAccessToken;
    }
    // A refresh token for a new sign-in: the first one is that of an account signed in before.
    QString issueRefreshToken()
    {
        std::lock_guard lock(mMutex);
        const QString token = QStringLiteral("refresh-%1").arg(++mRefreshIssued);
        if (!mRefreshTokens.contains(token))
            mRefreshTokens.append(token);
        if (!mIssued.contains(token))
            mIssued.append(token);
        return token;
    }
    bool refreshTokenWorks(const QString &token) const
    {
        std::lock_guard lock(mMutex);
        return mRefreshTokens.contains(token);
    }

    void routes()
    {
        mServer.Get(
            "/o/oauth2/v2/auth", [this](const httplib::Request &request, httplib::Response &response) {
                const auto param = [&request](const char *key) {
                    return QString::fromStdString(request.get_param_value(key));
                };
                const QUrl redirect(param("redirect_uri"));
                if (param("client_id") != mClientId || redirect.host() != QLatin1String("127.0.0.1") ||
                    param("response_type") != QLatin1String("code") ||
                    param("code_challenge_method") != QLatin1String("S256") ||
                    !param("scope").contains(QLatin1String("drive.file"))) {
                    response.status = 400;
                    return;
                }
                {
                    std::lock_guard lock(mMutex);
                    mChallenge = param("code_challenge");
                }
                QUrl back = redirect;
                QUrlQuery answer;
                answer.addQueryItem(QStringLiteral("code"), QStringLiteral("code-4711"));
                answer.addQueryItem(QStringLiteral("state"), param("state"));
                back.setQuery(answer);
                response.status = 302;
                response.set_header("Location", back.toString(QUrl::FullyEncoded).toStdString());
            });
        mServer.Post("/token", [this](const httplib::Request &request, httplib::Response &response) {
            const QUrlQuery query = form(request);
            if (value(query, "client_id") != mClientId || value(query, "client_secret") != mClientSecret) {
                json(response, 401, {{"error", "invalid_client"}});
                return;
            }
            if (value(query, "grant_type") == QLatin1String("authorization_code")) {
                const QByteArray verifier = value(query, "code_verifier").toLatin1();
                const QString challenge = QString::fromLatin1(
                    QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
                bool matches;
                {
                    std::lock_guard lock(mMutex);
                    matches = challenge == mChallenge;
                }
                if (value(query, "code") != QLatin1String("code-4711") || !matches) {
                    json(response, 400, {{"error", "invalid_grant"}});
                    return;
                }
                ++mCodeGrants;
                json(response, 200,
                     {{"access_token", issueToken()},
                      {"expires_in", 3599},
                      {"refresh_token", issueRefreshToken()},
                      {"token_type", "Bearer"}});
                return;
            }
            if (value(query, "grant_type") == QLatin1String("refresh_token") &&
                refreshTokenWorks(value(query, "refresh_token"))) {
                if (mRefreshAnswer == RefreshAnswer::ServerFailure) {
                    json(response, 500, {{"error", "internal_failure"}});
                    return;
                }
                if (mRefreshAnswer == RefreshAnswer::CutConnection) {
                    response.set_content_provider(1000, "application/json",
                                                  [](size_t, size_t, httplib::DataSink &) { return false; });
                    return;
                }
                ++mRefreshGrants;
                json(response, 200,
                     {{"access_token", issueToken()}, {"expires_in", 3599}, {"token_type", "Bearer"}});
                return;
            }
            json(response, 400,
                 {{"error", "invalid_grant"}, {"error_description", "Token has been expired or revoked."}});
        });
        mServer.Post("/revoke", [this](const httplib::Request &request, httplib::Response &response) {
            const QString token = value(form(request), "token");
            std::lock_guard lock(mMutex);
            mRevoked.append(token);
            mRefreshTokens.removeAll(token);
            if (token == mAccessToken)
                mAccessToken.clear();
            response.status = 200;
        });
        mServer.Get("/drive/v3/files", [this](const httplib::Request &request, httplib::Response &response) {
            if (!authorized(request, response))
                return;
            if (request.get_param_value("q") !=
                "mimeType='application/vnd.google-apps.folder' and trashed=false") {
                error(response, 400, "Invalid query", "invalid");
                return;
            }
            if (mEmpty) {
                json(response, 200, {{"files", QJsonArray{}}});
                return;
            }
            if (request.get_param_value("pageToken") == "page-2") {
                json(response, 200,
                     {{"files", QJsonArray{QJsonObject{{"id", "folder-2"}, {"name", "Archive"}}}}});
                return;
            }
            json(response, 200,
                 {{"nextPageToken", "page-2"},
                  {"files", QJsonArray{QJsonObject{{"id", "folder-1"}, {"name", "Screenshots"}}}}});
        });
        mServer.Post("/drive/v3/files", [this](const httplib::Request &request, httplib::Response &response) {
            if (!authorized(request, response))
                return;
            const QJsonObject folder =
                QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            if (folder.value("mimeType").toString() != QLatin1String("application/vnd.google-apps.folder")) {
                error(response, 400, "Not a folder", "invalid");
                return;
            }
            std::lock_guard lock(mMutex);
            mCreatedFolders.append(folder.value("name").toString());
            json(response, 200,
                 {{"id", QStringLiteral("new-folder-%1").arg(mCreatedFolders.size())},
                  {"name", folder.value("name").toString()}});
        });
        mServer.Post("/upload/drive/v3/files", [this](const httplib::Request &request,
                                                      httplib::Response &response) {
            if (!authorized(request, response))
                return;
            if (request.get_param_value("uploadType") != "resumable") {
                error(response, 400, "Unsupported upload type", "invalid");
                return;
            }
            if (const int status = mUploadStatus; status == 403) {
                error(response, 403, "The user's Drive storage quota has been exceeded.",
                      "storageQuotaExceeded");
                return;
            } else if (status != 0) {
                error(response, status, "Internal Error", "internalError");
                return;
            }
            const QJsonObject metadata =
                QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            {
                std::lock_guard lock(mMutex);
                if (!mRefusedName.isEmpty() && metadata.value("name").toString().startsWith(mRefusedName)) {
                    error(response, mRefusedNameStatus, "Internal Error", "internalError");
                    return;
                }
            }
            Upload upload;
            upload.name = metadata.value("name").toString();
            upload.description = metadata.value("description").toString();
            upload.mimeType = metadata.value("mimeType").toString();
            for (const QJsonValue &parent : metadata.value("parents").toArray())
                upload.parents.append(parent.toString());
            if (QString::fromStdString(request.get_header_value("X-Upload-Content-Type")) !=
                upload.mimeType) {
                error(response, 400, "Content type differs", "invalid");
                return;
            }
            std::lock_guard lock(mMutex);
            mPendingLength.push_back((request.has_header("X-Upload-Content-Length")
                                          ? std::stoll(request.get_header_value("X-Upload-Content-Length"))
                                          : qint64(-1)));
            mPending.push_back(upload);
            response.status = 200;
            response.set_header("Location",
                                QStringLiteral("%1/upload/drive/v3/files?uploadType=resumable&upload_id=%2")
                                    .arg(address())
                                    .arg(mPending.size() - 1)
                                    .toStdString());
        });
        mServer.Put(
            "/upload/drive/v3/files", [this](const httplib::Request &request, httplib::Response &response) {
                if (mCutUploads) {
                    response.set_content_provider(1000, "application/json",
                                                  [](size_t, size_t, httplib::DataSink &) { return false; });
                    return;
                }
                std::lock_guard lock(mMutex);
                const size_t session = std::stoul(request.get_param_value("upload_id"));
                if (session >= mPending.size() || qint64(request.body.size()) != mPendingLength.at(session)) {
                    response.status = 400;
                    return;
                }
                Upload upload = mPending.at(session);
                upload.bytes = QByteArray::fromStdString(request.body);
                mUploads.push_back(upload);
                const QString id = QStringLiteral("file-%1").arg(mUploads.size());
                json(response, 200,
                     {{"id", id},
                      {"name", upload.name},
                      {"webViewLink", QStringLiteral("https://drive.google.com/file/d/%1/view").arg(id)}});
            });
    }

    QString mClientId;
    QString mClientSecret;
    mutable std::mutex mMutex;
    QString mChallenge;
    QString mAccessToken;
    int mTokens = 0;
    int mRefreshIssued = 0;
    // The refresh tokens that work: that of an account signed in before the program started, and those
    // given out since.
    QStringList mRefreshTokens{QStringLiteral("refresh-1")};
    QStringList mIssued{QStringLiteral("refresh-1")};
    std::atomic<bool> mCutUploads{false};
    std::atomic<bool> mEmpty{false};
    QStringList mRevoked;
    QString mRefusedName;
    int mRefusedNameStatus = 0;
    std::atomic<RefreshAnswer> mRefreshAnswer{RefreshAnswer::Grant};
    std::atomic<int> mUploadStatus{0};
    std::atomic<int> mCodeGrants{0};
    std::atomic<int> mRefreshGrants{0};
    std::atomic<int> mRefusedForToken{0};
    QStringList mCreatedFolders;
    std::vector<Upload> mPending;
    std::vector<qint64> mPendingLength;
    std::vector<Upload> mUploads;
};

} // namespace testsupport
