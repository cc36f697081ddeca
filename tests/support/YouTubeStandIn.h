#pragma once

// A stand-in for the parts of Google's sign-in and the YouTube Data API v3 the program uses, on the loopback
// interface, written from the services' public documentation: the OAuth 2 authorization endpoint (which
// answers at once with the redirect a person's consent would give), the token endpoint (authorization code
// with PKCE, refresh token), revocation, the video categories and the resumable upload (each piece of at
// most 256 KiB is taken, the rest asked for again with 308). It checks what it is sent and keeps what
// arrived for the test; the test can make it refuse or drop the next call.
#include <httplib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class YouTubeStandIn {
public:
    static constexpr const char *kClientId = "stand-in-client.apps.example";
    static constexpr const char *kClientSecret = "stand-in-secret";

    // How the next upload start or piece is answered: the access token found expired, the project's daily
    // quota or the channel's upload limit reached, a server failure (403 with the reasons the service
    // documents, 500), or the connection cut in the middle of the answer.
    // A piece can also be taken and the connection then cut before the answer is whole.
    enum class Next {
        Normal,
        ExpiredToken,
        Quota,
        UploadLimit,
        Forbidden,
        ServerError,
        CutConnection,
        CutAfterTaking
    };

    struct Upload {
        QJsonObject metadata;
        QByteArray bytes;
        qint64 declaredLength = 0;
        int pieces = 0;
        int questions = 0; // of where the upload stands
        bool finished = false;
    };

    YouTubeStandIn()
    {
        mServer.Get("/", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("ok", "text/plain");
        });
        mServer.Get("/o/oauth2/v2/auth",
                    [this](const httplib::Request &req, httplib::Response &res) { authorize(req, res); });
        mServer.Post("/token",
                     [this](const httplib::Request &req, httplib::Response &res) { token(req, res); });
        mServer.Post("/revoke", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mMutex);
            mRevoked.push_back(formValue(req, "token"));
            if (formValue(req, "token") == mRefreshToken)
                mRefreshToken.clear();
            res.status = 200;
        });
        mServer.Get("/youtube/v3/videoCategories", [this](const httplib::Request &req,
                                                          httplib::Response &res) {
            std::lock_guard lock(mMutex);
            if (!authorized(req, res))
                return;
            ++mCategoryFetches;
            res.set_content(R"({"kind":"youtube#videoCategoryListResponse","items":[)"
                            R"({"id":"22","snippet":{"title":"People & Blogs","assignable":true}},)"
                            R"({"id":"27","snippet":{"title":"Education","assignable":true}},)"
                            R"({"id":"18","snippet":{"title":"Short Movies","assignable":false}},)"
                            R"({"id":"28","snippet":{"title":"Science & Technology","assignable":true}}]})",
                            "application/json");
        });
        mServer.Post("/upload/youtube/v3/videos",
                     [this](const httplib::Request &req, httplib::Response &res) { startUpload(req, res); });
        mServer.Put("/upload/youtube/v3/videos",
                    [this](const httplib::Request &req, httplib::Response &res) { piece(req, res); });
        // One request per connection: nothing is left waiting on an idle connection when the test ends.
        mServer.set_keep_alive_max_count(1);
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Bound before the thread starts: a connection made at once waits in the listen queue.
    }
    ~YouTubeStandIn()
    {
        mServer.stop();
        if (mThread.joinable())
            mThread.join();
    }

    int port() const { return mPort; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(mPort); }
    // The keys of this stand-in's client, as the keys file holds them for the site.
    static QVariantMap keys()
    {
        return {{QStringLiteral("ClientId"), QString::fromLatin1(kClientId)},
                {QStringLiteral("ClientSecret"), QString::fromLatin1(kClientSecret)}};
    }

    // Answers so the `times` calls that come after `passing` further upload calls (starts, pieces and
    // questions of where an upload stands) answered as usual: 0 for the upload's start, 1 for its first
    // piece.
    void setNext(Next next, int passing = 0, int times = 1)
    {
        std::lock_guard lock(mMutex);
        mNext = next;
        mPassing = passing;
        mTimes = times;
    }
    void denyNextSignIn()
    {
        std::lock_guard lock(mMutex);
        mDeny = true;
    }
    // The person took the program's access away: neither token works any more.
    void revokeAll()
    {
        std::lock_guard lock(mMutex);
        mRefreshToken.clear();
        mAccessToken = "expired";
    }
    std::string accessToken() const
    {
        std::lock_guard lock(mMutex);
        return mAccessToken;
    }
    // The access token given out stops working (as one does after its hour).
    void expireAccessToken()
    {
        std::lock_guard lock(mMutex);
        mAccessToken = "expired";
    }
    std::map<std::string, Upload> uploads() const
    {
        std::lock_guard lock(mMutex);
        return mUploads;
    }
    int signIns() const
    {
        std::lock_guard lock(mMutex);
        return mSignIns;
    }
    int refreshes() const
    {
        std::lock_guard lock(mMutex);
        return mRefreshes;
    }
    int categoryFetches() const
    {
        std::lock_guard lock(mMutex);
        return mCategoryFetches;
    }
    std::string refreshToken() const
    {
        std::lock_guard lock(mMutex);
        return mRefreshToken;
    }
    // Every access and refresh token the stand-in gave out.
    std::vector<std::string> tokensGiven() const
    {
        std::lock_guard lock(mMutex);
        return mGiven;
    }
    std::vector<std::string> revoked() const
    {
        std::lock_guard lock(mMutex);
        return mRevoked;
    }
    std::string lastProblem() const
    {
        std::lock_guard lock(mMutex);
        return mProblem;
    }

private:
    static std::string formValue(const httplib::Request &req, const char *name)
    {
        const QUrlQuery form(QString::fromStdString(req.body));
        return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).toStdString();
    }
    static void error(httplib::Response &res, int status, const char *reason, const char *message)
    {
        res.status = status;
        res.set_content(
            QStringLiteral(
                R"({"error":{"code":%1,"message":"%2","errors":[{"domain":"youtube","reason":"%3","message":"%2"}]}})")
                .arg(status)
                .arg(QString::fromLatin1(message), QString::fromLatin1(reason))
                .toStdString(),
            "application/json");
    }
    bool authorized(const httplib::Request &req, httplib::Response &res)
    {
        if (mAccessToken.empty() || req.get_header_value("Authorization") != "Bearer " + mAccessToken) {
            error(res, 401, "authError", "Invalid Credentials");
            return false;
        }
        return true;
    }
    // The answer chosen for this call: Normal once the calls told of have passed.
    Next takeNext()
    {
        if (mNext == Next::Normal)
            return Next::Normal;
        if (mPassing > 0) {
            --mPassing;
            return Next::Normal;
        }
        const Next next = mNext;
        if (--mTimes <= 0)
            mNext = Next::Normal;
        return next;
    }
    static void cut(httplib::Response &res)
    {
        res.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink &sink) {
            sink.write("{", 1);
            return false;
        });
    }
    // The answer chosen for the call; true when it was answered.
    bool answeredAsTold(Next next, httplib::Response &res)
    {
        switch (next) {
        case Next::Normal:
        case Next::CutAfterTaking:
            return false;
        case Next::ExpiredToken:
            mAccessToken = "expired";
            error(res, 401, "authError", "Invalid Credentials");
            return true;
        case Next::Quota:
            error(res, 403, "quotaExceeded",
                  "The request cannot be completed because you have exceeded your quota.");
            return true;
        case Next::UploadLimit:
            error(res, 403, "uploadLimitExceeded",
                  "The user has exceeded the number of videos they may upload.");
            return true;
        case Next::Forbidden:
            error(res, 403, "forbidden", "The request is not properly authorized.");
            return true;
        case Next::ServerError:
            error(res, 500, "backendError", "Backend Error");
            return true;
        case Next::CutConnection:
            cut(res);
            return true;
        }
        return false;
    }

    void authorize(const httplib::Request &req, httplib::Response &res)
    {
        std::lock_guard lock(mMutex);
        const std::string redirect = req.get_param_value("redirect_uri");
        const QUrl back(QString::fromStdString(redirect));
        if (req.get_param_value("client_id") != kClientId || req.get_param_value("response_type") != "code" ||
            req.get_param_value("code_challenge_method") != "S256" ||
            req.get_param_value("code_challenge").empty() || back.scheme() != QLatin1String("http") ||
            back.host() != QLatin1String("127.0.0.1")) {
            mProblem = "authorization request: " + req.target;
            res.status = 400;
            return;
        }
        mChallenge = req.get_param_value("code_challenge");
        mRedirect = redirect;
        QUrlQuery answer;
        if (mDeny) {
            mDeny = false;
            answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        } else {
            mCode = "code-" + std::to_string(++mSignIns);
            answer.addQueryItem(QStringLiteral("code"), QString::fromStdString(mCode));
        }
        answer.addQueryItem(QStringLiteral("state"), QString::fromStdString(req.get_param_value("state")));
        QUrl to = back;
        to.setQuery(answer);
        res.status = 302;
        res.set_header("Location", to.toString(QUrl::FullyEncoded).toStdString());
    }

    void token(const httplib::Request &req, httplib::Response &res)
    {
        std::lock_guard lock(mMutex);
        if (formValue(req, "client_id") != kClientId || formValue(req, "client_secret") != kClientSecret) {
            res.status = 401;
            res.set_content(R"({"error":"invalid_client"})", "application/json");
            return;
        }
        const std::string grant = formValue(req, "grant_type");
        if (grant == "authorization_code") {
            const QByteArray verifier = QByteArray::fromStdString(formValue(req, "code_verifier"));
            const QByteArray challenge =
                QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            if (mCode.empty() || formValue(req, "code") != mCode || challenge.toStdString() != mChallenge ||
                formValue(req, "redirect_uri") != mRedirect) {
                mProblem = "token exchange: " + req.body;
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            mCode.clear();
            mRefreshToken = "refresh-" + std::to_string(mSignIns);
            mGiven.push_back(mRefreshToken);
        } else if (grant == "refresh_token") {
            if (mRefreshToken.empty() || formValue(req, "refresh_token") != mRefreshToken) {
                res.status = 400;
                res.set_content(
                    R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
                    "application/json");
                return;
            }
            ++mRefreshes;
        } else {
            res.status = 400;
            res.set_content(R"({"error":"unsupported_grant_type"})", "application/json");
            return;
        }
        mAccessToken = "access-" + std::to_string(mSignIns) + "-" + std::to_string(mRefreshes);
        mGiven.push_back(mAccessToken);
        QJsonObject answer{{QStringLiteral("access_token"), QString::fromStdString(mAccessToken)},
                           {QStringLiteral("expires_in"), 3599},
                           {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
        if (grant == "authorization_code")
            answer.insert(QStringLiteral("refresh_token"), QString::fromStdString(mRefreshToken));
        res.set_content(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString(),
                        "application/json");
    }

    void startUpload(const httplib::Request &req, httplib::Response &res)
    {
        std::lock_guard lock(mMutex);
        if (answeredAsTold(takeNext(), res) || !authorized(req, res))
            return;
        if (req.get_param_value("uploadType") != "resumable" ||
            req.get_param_value("part") != "snippet,status") {
            error(res, 400, "invalidParameter", "uploadType or part");
            return;
        }
        Upload upload;
        upload.metadata = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        upload.declaredLength =
            QByteArray::fromStdString(req.get_header_value("X-Upload-Content-Length")).toLongLong();
        const std::string id = "upload-" + std::to_string(mUploads.size() + 1);
        mUploads[id] = upload;
        res.status = 200;
        res.set_header("Location", "http://127.0.0.1:" + std::to_string(mPort) +
                                       "/upload/youtube/v3/videos?uploadType=resumable&upload_id=" + id);
    }

    void piece(const httplib::Request &req, httplib::Response &res)
    {
        std::lock_guard lock(mMutex);
        const Next next = takeNext();
        if (answeredAsTold(next, res) || !authorized(req, res))
            return;
        const auto found = mUploads.find(req.get_param_value("upload_id"));
        if (found == mUploads.end()) {
            error(res, 404, "notFound", "upload session");
            return;
        }
        Upload &upload = found->second;
        long long from = 0, to = 0, total = 0;
        // Where the upload stands: what arrived so far, or the video once all of it did.
        if (req.body.empty() &&
            std::sscanf(req.get_header_value("Content-Range").c_str(), "bytes */%lld", &total) == 1 &&
            total == upload.declaredLength) {
            ++upload.questions;
            answerWhereItStands(found->first, upload, res);
            return;
        }
        if (std::sscanf(req.get_header_value("Content-Range").c_str(), "bytes %lld-%lld/%lld", &from, &to,
                        &total) != 3 ||
            from != upload.bytes.size() || to - from + 1 != qint64(req.body.size()) ||
            total != upload.declaredLength) {
            mProblem = "piece: " + req.get_header_value("Content-Range");
            error(res, 400, "badContent", "Content-Range");
            return;
        }
        // Takes 256 KiB at most: the client sends the rest again from where the stand-in says it is.
        const size_t taken = std::min<size_t>(req.body.size(), 256 * 1024);
        upload.bytes.append(req.body.data(), qsizetype(taken));
        ++upload.pieces;
        upload.finished = upload.bytes.size() == upload.declaredLength;
        if (next == Next::CutAfterTaking)
            cut(res);
        else
            answerWhereItStands(found->first, upload, res);
    }

    void answerWhereItStands(const std::string &id, const Upload &upload, httplib::Response &res)
    {
        if (!upload.finished) {
            res.status = 308;
            if (!upload.bytes.isEmpty())
                res.set_header("Range", "bytes=0-" + std::to_string(upload.bytes.size() - 1));
            return;
        }
        const std::string video = "vid" + std::to_string(id.back() - '0');
        res.status = 200;
        res.set_content(R"({"kind":"youtube#video","id":")" + video + R"(","snippet":)" +
                            QJsonDocument(upload.metadata.value(QStringLiteral("snippet")).toObject())
                                .toJson(QJsonDocument::Compact)
                                .toStdString() +
                            "}",
                        "application/json");
    }

    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    mutable std::mutex mMutex;
    Next mNext = Next::Normal;
    int mPassing = 0, mTimes = 0;
    bool mDeny = false;
    std::string mChallenge, mRedirect, mCode, mRefreshToken, mAccessToken, mProblem;
    std::vector<std::string> mRevoked, mGiven;
    std::map<std::string, Upload> mUploads;
    int mSignIns = 0, mRefreshes = 0, mCategoryFetches = 0;
};

} // namespace testsupport
