/*
 * Plays the photo site's side of sign-in, REST calls and uploads over real HTTP, with fixed tokens
 * and ids that tests can predict. The constructor seeds two albums and registers the handlers, and
 * a test then sets the failure it wants and reads back what arrived. Signed requests go through
 * signedBy() before their content is acted on, and a rejected signature leaves its reason in
 * lastProblem(). Sign-in runs request token, authorisation page, access token, where the page
 * relies on the callback kept by the first step. Kept records are changed under mKeptMutex, while
 * the failure switches and the sign-in count are atomics.
 */
#pragma once

// A stand-in for Flickr on loopback, speaking what the program uses of Flickr's documented API: the three
// OAuth 1.0a endpoints (the authorisation page sends the browser straight on to the loopback callback the
// program named, with a verifier), the REST methods flickr.people.getInfo, flickr.photosets.getList,
// flickr.photosets.addPhoto and flickr.photosets.create (JSON, "stat" "ok" or "fail" with a code), the
// buddy icon, and the photo upload (multipart, every field but the photo signed, answered in XML). Every
// signed call is checked against the consumer's and the token's secrets; what arrived is kept.

#include "support/LoopbackHttpServer.h"
#include "support/OAuth1Signed.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiMap>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <mutex>
#include <vector>

namespace testsupport {

class FlickrStandIn : public LoopbackHttpServer {
public:
    // One accepted upload. The flags stay as the text that was sent, so a test sees the exact form
    // value. upload() fills this by position, so the order of the fields matters.
    struct Upload {
        QString title;
        QString description;
        QString tags;
        QString isPublic;
        QString isFriend;
        QString isFamily;
        QString fileName;
        QByteArray bytes;
        QString photoId;
    };
    // An album as the listing shows it, with the ids of its photos in the order they were added.
    // It is also filled by position, as id, title, photos.
    struct Album {
        QString id;
        QString title;
        QStringList photos;
    };
    // How the next uploads are answered.
    enum class Next { Normal, InvalidToken, UploadLimit, ServerError, CutConnection };

    // The "@" makes this id a useful case: the access token answer has to carry it
    // percent-encoded, as 12345678%40N00, while the JSON carries it plain.
    static constexpr const char *kNsid = "12345678@N00";
    static constexpr const char *kUserName = "lens-tester";
    static constexpr const char *kAccessToken = "72157-access-token";
    static constexpr const char *kAccessSecret = "access-secret-9";

    FlickrStandIn(QString consumerKey, QString consumerSecret)
        : mKey(std::move(consumerKey)), mSecret(std::move(consumerSecret))
    {
        // No handler is registered yet, so the albums can be filled without the lock.
        mAlbums = {{QStringLiteral("72157001"), QStringLiteral("Screenshots"), {}},
                   {QStringLiteral("72157002"), QStringLiteral("Holidays"), {}}};
        routes();
        // A connection the program keeps open does not hold the stand-in's end for long.
        mServer.set_keep_alive_timeout(1);
    }
    // The handlers capture this and use members declared here, which are destroyed before the base
    // class's destructor runs. Stopping there would be too late, so it is done here.
    ~FlickrStandIn() override { stop(); }

    // The keys file's entry for the site.
    QVariantMap keys() const
    {
        return {{QStringLiteral("ConsumerKey"), mKey}, {QStringLiteral("ConsumerSecret"), mSecret}};
    }

    // The choice stays in force for later uploads until it is set again; one upload does not use
    // it up.
    void answerUploadsWith(Next next) { mNext = next; }
    // Album listings fail with this Flickr code (0: they do not).
    void refuseListingsWith(int code) { mListingCode = code; }
    // The token is revoked: every call signed with it is refused as Flickr refuses an invalid token.
    void revokeToken() { mRevoked = true; }

    // These accessors return by value, so a test can go on using a result while further calls
    // arrive.
    std::vector<Upload> uploads() const { return copyOf(mUploads); }
    std::vector<Album> albums() const { return copyOf(mAlbums); }
    QString callback() const { return copyOf(mCallback); }
    QString lastProblem() const { return copyOf(mProblem); }
    int signIns() const { return mSignIns; }
    // The buddy icon's colour.
    static QRgb iconColour() { return qRgb(0x22, 0x88, 0xee); }

private:
    using Params = QMultiMap<QString, QVariant>;

    // Keeps the latest problem alone; a later one replaces it. It takes mKeptMutex itself, so
    // handlers call it, or signedBy(), before they take that lock, as doing so afterwards would
    // lock the mutex twice on one thread.
    void problem(const QString &text)
    {
        std::lock_guard lock(mKeptMutex);
        mProblem = text;
    }
    // The query's or the form's fields, decoded.
    static Params paramsOf(const httplib::Request &request)
    {
        // A multimap keeps a repeated field with each of its values, which matters because OAuth
        // signs repeated parameters too.
        Params parameters;
        for (const auto &[key, value] : request.params)
            parameters.insert(QString::fromStdString(key), QString::fromStdString(value));
        return parameters;
    }
    // Rebuilds the signed URL from the server's address and the bare path; the query is left out
    // because its fields come in through parameters. On failure it notes the path and returns
    // false, and the caller picks the answer: 401 during sign-in, code 96 for REST calls and
    // uploads.
    bool signedBy(const Params &parameters, const httplib::Request &request, const QString &token,
                  const QString &tokenSecret)
    {
        const QUrl url(address() + QString::fromStdString(request.path));
        if (oauth1Signed(parameters, url, request.method, mKey, mSecret, token, tokenSecret))
            return true;
        problem(QStringLiteral("a call to %1 was not signed as it should be").arg(url.path()));
        return false;
    }
    static void json(httplib::Response &response, const QJsonObject &body)
    {
        response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                             "application/json");
    }
    // No HTTP status is set, so the refusal travels in the body of an otherwise successful
    // response, and the caller has to read "stat" to notice it.
    static void failure(httplib::Response &response, int code, const char *message)
    {
        json(response, {{"stat", "fail"}, {"code", code}, {"message", message}});
    }
    // The same refusal in the upload's XML form. The message goes into the attribute unescaped, so
    // pass plain text without quotes, ampersands or angle brackets.
    static void uploadFailure(httplib::Response &response, int code, const char *message)
    {
        response.set_content(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"fail\">"
                                            "<err code=\"%1\" msg=\"%2\" /></rsp>")
                                 .arg(code)
                                 .arg(QString::fromLatin1(message))
                                 .toStdString(),
                             "text/xml");
    }
    // PNG is lossless, so a test can compare a decoded pixel with iconColour() exactly.
    static std::string icon()
    {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(iconColour());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    // Serves both GET and POST. The checks run in a fixed order, signature, revoked token, JSON
    // format, then method, so a badly signed call gets 96 even after revokeToken().
    void rest(const httplib::Request &request, httplib::Response &response)
    {
        const Params parameters = paramsOf(request);
        if (!signedBy(parameters, request, QString::fromLatin1(kAccessToken),
                      QString::fromLatin1(kAccessSecret))) {
            failure(response, 96, "Invalid signature");
            return;
        }
        if (mRevoked) {
            failure(response, 98, "Invalid auth token");
            return;
        }
        // A missing field reads as an empty string and so fails here as well. Without
        // nojsoncallback=1 Flickr wraps its JSON in a function call, which a plain JSON parser
        // rejects.
        if (parameters.value(QStringLiteral("format")).toString() != QLatin1String("json") ||
            parameters.value(QStringLiteral("nojsoncallback")).toString() != QLatin1String("1")) {
            problem(QStringLiteral("a REST call did not ask for plain JSON"));
            response.status = 400;
            return;
        }
        const QString method = parameters.value(QStringLiteral("method")).toString();
        // Taken after the last problem() call and held to the end, so albums are read and changed
        // as one step.
        std::lock_guard lock(mKeptMutex);
        // The HTTP verb is part of each match: a known method sent with the wrong verb falls
        // through to 112, "Method not found". The iconserver value is the first part of the buddy
        // icon's path registered in routes().
        if (method == QLatin1String("flickr.people.getInfo") && request.method == "GET") {
            json(response, {{"stat", "ok"},
                            {"person", QJsonObject{{"id", kNsid},
                                                   {"nsid", kNsid},
                                                   {"iconserver", "4321"},
                                                   {"iconfarm", 5},
                                                   {"username", QJsonObject{{"_content", kUserName}}}}}});
        } else if (method == QLatin1String("flickr.photosets.getList") && request.method == "GET") {
            // Read once into a local, so the test for zero and the answer use the same code even
            // if a test changes it meanwhile.
            if (const int code = mListingCode; code != 0) {
                failure(response, code, "Refused");
                return;
            }
            QJsonArray sets;
            for (const Album &album : mAlbums)
                sets.append(QJsonObject{{"id", album.id}, {"title", QJsonObject{{"_content", album.title}}}});
            json(response, {{"stat", "ok"}, {"photosets", QJsonObject{{"photoset", sets}}}});
        } else if (method == QLatin1String("flickr.photosets.addPhoto") && request.method == "POST") {
            const QString set = parameters.value(QStringLiteral("photoset_id")).toString();
            for (Album &album : mAlbums)
                if (album.id == set) {
                    // Photo ids are stored as sent: they are not looked up among the uploads, and
                    // adding one twice lists it twice.
                    album.photos.append(parameters.value(QStringLiteral("photo_id")).toString());
                    json(response, {{"stat", "ok"}});
                    return;
                }
            failure(response, 1, "Photoset not found");
        } else if (method == QLatin1String("flickr.photosets.create") && request.method == "POST") {
            const QString title = parameters.value(QStringLiteral("title")).toString();
            if (title.isEmpty()) {
                failure(response, 1, "No title specified");
                return;
            }
            // Albums are not removed, so the growing count keeps ids distinct. With the two seeded
            // albums the first new one is 72157102, the next 72157103.
            const QString id = QStringLiteral("72157%1").arg(100 + mAlbums.size());
            // The primary photo becomes the album's first entry, so no separate addPhoto call is
            // needed for it.
            mAlbums.push_back({id, title, {parameters.value(QStringLiteral("primary_photo_id")).toString()}});
            json(response, {{"stat", "ok"}, {"photoset", QJsonObject{{"id", id}}}});
        } else {
            failure(response, 112, "Method not found");
        }
    }

    // Checks for the photo, then the signature, then the failure chosen by the test. Just an
    // upload that passes all three is recorded, so uploads() does not grow on a refused or cut
    // one.
    void upload(const httplib::Request &request, httplib::Response &response)
    {
        Params fields;
        // The photo part is kept out of the fields because its bytes are not covered by the
        // signature; including it would make a correctly signed upload fail.
        for (const auto &[name, file] : request.files)
            if (name != "photo")
                fields.insert(QString::fromStdString(name), QString::fromStdString(file.content));
        if (!request.has_file("photo")) {
            uploadFailure(response, 2, "No photo specified");
            return;
        }
        if (!signedBy(fields, request, QString::fromLatin1(kAccessToken),
                      QString::fromLatin1(kAccessSecret))) {
            uploadFailure(response, 96, "Invalid signature");
            return;
        }
        switch (mNext.load()) {
        case Next::InvalidToken:
            uploadFailure(response, 98, "Invalid auth token");
            return;
        case Next::UploadLimit:
            uploadFailure(response, 6, "User exceeded upload limit");
            return;
        case Next::ServerError:
            response.status = 500;
            response.set_content("Internal Server Error", "text/plain");
            return;
        case Next::CutConnection:
            // Announces 1000 bytes, but the provider returns false at once, which makes httplib
            // give up the response. The program sees the connection end before the promised body
            // arrives.
            response.set_content_provider(1000, "text/xml",
                                          [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        case Next::Normal:
            break;
        }
        const auto photo = request.get_file_value("photo");
        std::lock_guard lock(mKeptMutex);
        // The number is the upload's place in the list, so the first photo is 51001 and the second
        // 51002.
        const QString id = QStringLiteral("5100%1").arg(mUploads.size() + 1);
        // An absent field gives an empty string, so a recorded upload does not tell a missing
        // field from an empty one.
        const auto field = [&](const char *name) {
            return fields.value(QString::fromLatin1(name)).toString();
        };
        mUploads.push_back({field("title"), field("description"), field("tags"), field("is_public"),
                            field("is_friend"), field("is_family"), QString::fromStdString(photo.filename),
                            QByteArray::fromStdString(photo.content), id});
        response.set_content(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">"
                                            "<photoid>%1</photoid></rsp>")
                                 .arg(id)
                                 .toStdString(),
                             "text/xml");
    }

    void routes()
    {
        mServer.Get("/services/oauth/request_token", [this](const httplib::Request &request,
                                                            httplib::Response &response) {
            const Params parameters = paramsOf(request);
            // No token exists at this stage, so the signature is checked with an empty token and
            // token secret.
            if (!signedBy(parameters, request, {}, {})) {
                response.status = 401;
                response.set_content("oauth_problem=signature_invalid", "text/plain");
                return;
            }
            const QUrl callback(parameters.value(QStringLiteral("oauth_callback")).toString());
            if (callback.scheme() != QLatin1String("http") || callback.host() != QLatin1String("127.0.0.1")) {
                problem(QStringLiteral("the callback is not on this computer's loopback"));
                response.status = 400;
                return;
            }
            {
                std::lock_guard lock(mKeptMutex);
                mCallback = callback.toString();
            }
            // This token and secret are repeated as literals in the two handlers below, so change
            // them together.
            response.set_content(
                "oauth_callback_confirmed=true&oauth_token=72157-request&oauth_token_secret=request-secret",
                "text/plain");
        });
        // A browser opens this page, so there is no signature to check, just the token and the
        // permission asked for.
        mServer.Get("/services/oauth/authorize",
                    [this](const httplib::Request &request, httplib::Response &response) {
                        if (request.get_param_value("oauth_token") != "72157-request" ||
                            request.get_param_value("perms") != "write") {
                            problem(QStringLiteral(
                                "the authorisation page was asked without the request token or write"));
                            response.status = 400;
                            return;
                        }
                        QUrl back(callback());
                        back.setQuery(QStringLiteral("oauth_token=72157-request&oauth_verifier=verifier-7"));
                        response.status = 302;
                        response.set_header("Location", back.toString().toStdString());
                    });
        mServer.Get("/services/oauth/access_token", [this](const httplib::Request &request,
                                                           httplib::Response &response) {
            const Params parameters = paramsOf(request);
            // A wrong verifier gets the same 401 as a bad signature, but only the bad signature is
            // noted in lastProblem().
            if (!signedBy(parameters, request, QStringLiteral("72157-request"),
                          QStringLiteral("request-secret")) ||
                parameters.value(QStringLiteral("oauth_verifier")).toString() !=
                    QLatin1String("verifier-7")) {
                response.status = 401;
                response.set_content("oauth_problem=token_rejected", "text/plain");
                return;
            }
            ++mSignIns;
            // All four values go into one arg() call on purpose. It fills the four lowest markers
            // in a single pass, so the %20 in the name stays as it is and the %40 inside the
            // encoded id is not taken for a marker. Chained arg() calls would not give that
            // protection.
            response.set_content(QStringLiteral("fullname=Lens%20Tester&oauth_token=%1&oauth_token_secret=%2"
                                                "&user_nsid=%3&username=%4")
                                     .arg(QLatin1String(kAccessToken), QLatin1String(kAccessSecret),
                                          QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(kNsid))),
                                          QLatin1String(kUserName))
                                     .toStdString(),
                                 "text/plain");
        });
        mServer.Get("/services/rest/", [this](const httplib::Request &request, httplib::Response &response) {
            rest(request, response);
        });
        mServer.Post("/services/rest/", [this](const httplib::Request &request, httplib::Response &response) {
            rest(request, response);
        });
        mServer.Post("/services/upload/", [this](const httplib::Request &request,
                                                 httplib::Response &response) { upload(request, response); });
        // The captured part of the path has to be the signed-in user's id; another id gets 404.
        mServer.Get(R"(/4321/buddyicons/(.+)\.jpg)",
                    [](const httplib::Request &request, httplib::Response &response) {
                        if (request.matches[1] != kNsid) {
                            response.status = 404;
                            return;
                        }
                        response.set_content(icon(), "image/jpeg");
                    });
    }

    QString mKey;
    QString mSecret;
    QString mCallback;
    QString mProblem;
    std::vector<Upload> mUploads;
    std::vector<Album> mAlbums;
    // Set from the test while handlers run on the server's threads, hence the atomics here and
    // below, which are read without mKeptMutex.
    std::atomic<Next> mNext{Next::Normal};
    std::atomic<int> mListingCode{0};
    std::atomic<bool> mRevoked{false};
    std::atomic<int> mSignIns{0};
};

} // namespace testsupport
