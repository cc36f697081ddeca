/*
 * Carries out sign-in, login restore, category listing, movie upload and sign-out against Google's
 * services, one request object for each operation. performRequest notes the token cache key and
 * picks a path, which goes on in network callbacks until complete or fail ends it. Requests share
 * a table of access tokens in memory, and the keyring holds the refresh tokens under the same
 * cache key; refreshThen gets a new access token from the stored refresh token. Category and
 * upload steps can be repeated once after a 401. An upload opens the file, posts the metadata,
 * receives a session address and then sends the pieces in turn until a video id comes back.
 */
#include "NetworkInteraction/RKYouTubeSite.h"

#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Localization.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcYouTube, "ravik.youtube")

namespace {

const QString kClientId = QStringLiteral("ClientId");
const QString kClientSecret = QStringLiteral("ClientSecret");
const QString kAccountAuthCacheKey = QStringLiteral("AccountAuthCacheKey");
const QString kCategoriesList = QStringLiteral("CategoriesList");
const QString kCategory = QStringLiteral("Category");
const QString kCategoryLabel = QStringLiteral("CategoryLabel");
// The space that closes the first literal is needed: the two literals are joined into one string,
// and OAuth separates scopes by spaces.
const char *const kScopes = "https://www.googleapis.com/auth/youtube.upload "
                            "https://www.googleapis.com/auth/youtube.readonly";
// A multiple of 256 KiB, as the service asks of every piece but the last.
constexpr qint64 kChunkSize = 8 * 1024 * 1024;

QUrl under(const QString &realHost, const QString &path)
{
    return RKBuiltInSite::serviceAddress(kYouTubeSiteId, realHost, path);
}

// The access tokens of the signed-in accounts, by token cache key: in memory only.
QHash<QString, QString> &accessTokens()
{
    // Made at first use and kept until the program ends, so a later request finds the token an
    // earlier one obtained. There is no lock: use it from the thread the requests run on.
    static QHash<QString, QString> tokens;
    return tokens;
}

QString storedRefreshToken(const QString &cacheKey)
{
    QString token;
    // The keyring's own result is not looked at; callers go by whether the string is empty, which
    // also covers an empty cache key.
    if (!cacheKey.isEmpty())
        KeyChainCreator::getFromKeyChainUser(cacheKey, token, kYouTubeSiteId);
    return token;
}

QByteArray base64Url(const QByteArray &bytes)
{
    // The form RFC 7636 asks for: '-' and '_' in place of '+' and '/', and no padding. A 32-byte
    // hash gives 43 characters.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// An error of the site's with more than its description.
platform::Error describedWith(qint64 code, const QString &description, QVariantMap more)
{
    // The description replaces one already in the map; the map is a copy, so the caller's stays as
    // it was.
    more.insert(QStringLiteral("NSLocalizedDescription"), description);
    return platform::Error(kYouTubeSiteId, code, more);
}

// The service no longer takes the account's sign-in (the refresh token was refused, or an access token
// fresh from it): the account signs out, and the person signs in again.
platform::Error signInRefused()
{
    return describedWith(401, kInvalidUserError, {{kSignInRefusedKey, true}});
}

QString contentTypeOf(const QString &path)
{
    // Lower case first, so "MP4" and "mp4" are the same. A suffix not listed here, or none, is
    // sent as QuickTime.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v"))
        return QStringLiteral("video/mp4");
    if (suffix == QLatin1String("avi"))
        return QStringLiteral("video/x-msvideo");
    if (suffix == QLatin1String("3gp"))
        return QStringLiteral("video/3gpp");
    return QStringLiteral("video/quicktime");
}

} // namespace

RKYouTubeSite::RKYouTubeSite() : RKBuiltInSite(kYouTubeSiteId, {kClientId, kClientSecret})
{
}

RKYouTubeSite *RKYouTubeSite::sharedSite()
{
    // Never deleted, so the pointer stays good until the program exits.
    static RKYouTubeSite *site = new RKYouTubeSite;
    return site;
}

RKRequestFactory RKYouTubeSite::classForRequest(int64_t requestType)
{
    // The types listed here are those performRequest handles; a new one has to be added in both
    // places. Each call of the factory makes a new object, because the renewal flag, the open file
    // and the upload session belong to one operation. Another type gets an empty factory.
    switch (requestType) {
    case kLoginRequest:
    case kUploadRequest:
    case kCategoryListRequest:
    case kLogoutRequest:
    case kRestoreLoginRequest:
        return [] { return std::make_shared<RKYouTubeRequest>(); };
    default:
        return {};
    }
}

QUrl RKYouTubeSite::authorizationUrl()
{
    return under(QStringLiteral("accounts.google.com"), QStringLiteral("/o/oauth2/v2/auth"));
}

QUrl RKYouTubeSite::tokenUrl()
{
    return under(QStringLiteral("oauth2.googleapis.com"), QStringLiteral("/token"));
}

QUrl RKYouTubeSite::revokeUrl()
{
    return under(QStringLiteral("oauth2.googleapis.com"), QStringLiteral("/revoke"));
}

QUrl RKYouTubeSite::categoriesUrl()
{
    return under(QStringLiteral("www.googleapis.com"), QStringLiteral("/youtube/v3/videoCategories"));
}

QUrl RKYouTubeSite::uploadUrl()
{
    return under(QStringLiteral("www.googleapis.com"), QStringLiteral("/upload/youtube/v3/videos"));
}

QString RKYouTubeSite::watchAddress(const QString &videoId)
{
    // Encoding keeps a character of the id from being read as part of the address: "a&b" becomes
    // "a%26b".
    return QStringLiteral("https://www.youtube.com/watch?v=") +
           QString::fromLatin1(QUrl::toPercentEncoding(videoId));
}

RKYouTubeRequest::RKYouTubeRequest() : RKBuiltInSiteRequest(kYouTubeSiteId, lcYouTube())
{
    // Redirects are followed except from https down to http, as these requests carry tokens.
    mNetwork->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

RKYouTubeRequest::~RKYouTubeRequest() = default;

QString RKYouTubeRequest::privacyStatus(int privacy)
{
    // Only 0 and 2 make a movie visible to others; 1 and any unknown number give private.
    switch (privacy) {
    case 0:
        return QStringLiteral("public");
    case 2:
        return QStringLiteral("unlisted");
    default:
        return QStringLiteral("private");
    }
}

void RKYouTubeRequest::performRequest()
{
    if (!begin())
        return;
    // Read before the branch, since each of the paths below finds its tokens by this key.
    mCacheKey = mInfo.value(kAccountAuthCacheKey).toString();
    switch (mRequestType) {
    case kLoginRequest:
        signIn();
        break;
    case kRestoreLoginRequest:
        restore();
        break;
    case kLogoutRequest:
        signOut();
        break;
    case kCategoryListRequest:
        fetchCategories();
        break;
    case kUploadRequest:
        startUpload();
        break;
    default:
        fail(described(-1, kBadRequestError));
        break;
    }
}

platform::Error RKYouTubeRequest::errorOfReply(QNetworkReply *reply, const QByteArray &body) const
{
    // Goes first because a reply that never got an HTTP answer has no status or body to judge by.
    if (platform::Error failed = transportFailure(reply))
        return failed;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject error =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject();
    // Finds "quotaExceeded" in {"error": {"errors": [{"reason": "quotaExceeded"}]}}. A missing
    // level gives an empty value, not a failure, so a body that is not JSON ends as an empty
    // reason.
    const QString reason = error.value(QStringLiteral("errors"))
                               .toArray()
                               .first()
                               .toObject()
                               .value(QStringLiteral("reason"))
                               .toString();
    // Asked only after the access token was renewed: the sign-in itself is refused.
    if (status == 401)
        return signInRefused();
    // The service uses 403 both for spent limits and for refused access, so the reason decides
    // which text is shown. An empty or unlisted reason counts as refused access.
    if (status == 403) {
        static const QStringList limits = {
            QStringLiteral("quotaExceeded"), QStringLiteral("uploadLimitExceeded"),
            QStringLiteral("rateLimitExceeded"), QStringLiteral("dailyLimitExceeded"),
            QStringLiteral("userRateLimitExceeded")};
        return described(status, limits.contains(reason) ? kUploadLimitError : kInvalidUserError);
    }
    if (status == 400)
        return described(status, kBadRequestError);
    if (status == 502 || status == 503 || status == 504)
        return described(status, kServiceTemporarilyUnavailableError);
    // With no reason the status itself is the text: a bare 404 becomes "404".
    return described(status, reason.isEmpty() ? QString::number(status) : reason);
}

bool RKYouTubeRequest::retriedAfterRefresh(QNetworkReply *reply, const std::function<void()> &again)
{
    // An expired access token is renewed once, silently; a second refusal ends the request.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 401 || mRefreshed)
        return false;
    // True tells the caller to return at once, since the step will run again or the refresh has
    // ended the request. The flag is not reset, so one renewal serves the whole request, all
    // pieces of an upload included. It is also set when a step starts without a token, so a 401 on
    // a token just obtained is not tried again.
    mRefreshed = true;
    // Removed before the refresh, so that a failed refresh does not leave the refused token for
    // other requests.
    accessTokens().remove(mCacheKey);
    refreshThen(again);
    return true;
}

void RKYouTubeRequest::signIn()
{
    const QVariantMap keys = RKServiceKeys::keysForSite(kYouTubeSiteId);
    // The flow has to use mNetwork: the finished handler further down sees the token exchange only
    // through that manager.
    mFlow = new QOAuth2AuthorizationCodeFlow(mNetwork, this);
    mFlow->setAuthorizationUrl(RKYouTubeSite::authorizationUrl());
    mFlow->setAccessTokenUrl(RKYouTubeSite::tokenUrl());
    mFlow->setClientIdentifier(keys.value(kClientId).toString());
    mFlow->setClientIdentifierSharedKey(keys.value(kClientSecret).toString());
    mFlow->setScope(QString::fromLatin1(kScopes));
    // The browser comes back to this program only, on the loopback interface, on a port of the system's.
    auto *handler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, mFlow);
    // Without a listener the browser would have nowhere to return to, so the request ends before
    // one is opened.
    if (!handler->isListening()) {
        fail(described(-1004, kNetworkConnectionError));
        return;
    }
    handler->setCallbackText(platform::localized(QStringLiteral("YOUTUBE_SIGNIN_BROWSER_DONE")));
    mFlow->setReplyHandler(handler);
    // Proof that the code is exchanged by the program that asked for it (RFC 7636).
    QByteArray random(48, Qt::Uninitialized);
    // fillRange counts 32-bit words: 48 / 4 = 12 words fill the whole array. The size has to stay
    // a multiple of 4, or the last bytes would remain uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    // 48 bytes become 64 characters, within the 43 to 128 that RFC 7636 allows.
    mVerifier = base64Url(random);
    // The hash is taken over the encoded text, not the raw bytes, because the service hashes the
    // verifier as it receives it.
    const QByteArray challenge = base64Url(QCryptographicHash::hash(mVerifier, QCryptographicHash::Sha256));
    mFlow->setModifyParametersFunction(
        [this, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            // The browser's address carries only the hash; the verifier itself goes out later,
            // with the request that exchanges the code.
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(mVerifier));
            }
        });
    connect(mFlow, &QAbstractOAuth::authorizeWithBrowser, this, [](const QUrl &address) {
        // The address is left out of the log, as it carries the parameters of this sign-in.
        qCInfo(lcYouTube) << "sign-in continues in the browser";
        QDesktopServices::openUrl(address);
    });
    connect(mFlow, &QAbstractOAuth::granted, this, [this] {
        const QString refresh = mFlow->refreshToken();
        platform::Error error;
        // A sign-in counts only once the refresh token is in the keyring; otherwise it could not
        // be restored at the next start. The keyring's own error is passed on if there is one.
        if (refresh.isEmpty() ||
            !KeyChainCreator::addToKeyChainUser(mCacheKey, refresh, kYouTubeSiteId, &error)) {
            fail(error ? error : described(401, kInvalidUserError));
            return;
        }
        // Comes after the keyring step, so a failed sign-in leaves no access token in the table.
        accessTokens().insert(mCacheKey, mFlow->token());
        complete({});
    });
    connect(mFlow, &QAbstractOAuth2::error, this, [this](const QString &code, const QString &, const QUrl &) {
        // The person said no in the browser: nothing to tell them.
        if (code == QLatin1String("access_denied"))
            fail(describedWith(-1001, kInvalidUserError, {{QStringLiteral("error"), code}}));
        else
            fail(described(400, kInvalidUserError));
    });
    // The exchange of the code for the tokens: the flow of this Qt stays silent when the service refuses it.
    connect(mNetwork, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
        // The manager reports all its replies here, so the address picks out the token exchange.
        // The body is not read, because the reply is the flow's; the error is chosen without it.
        if (reply->url().adjusted(QUrl::RemoveQuery) == RKYouTubeSite::tokenUrl() &&
            reply->error() != QNetworkReply::NoError)
            fail(errorOfReply(reply, {}));
    });
    // Last, so that every handler above is connected before the flow can send a signal.
    mFlow->grant();
}

void RKYouTubeRequest::restore()
{
    // A stored token alone is not enough: the restore succeeds only when the service gives a new
    // access token for it.
    if (storedRefreshToken(mCacheKey).isEmpty()) {
        fail(signInRefused());
        return;
    }
    refreshThen([this] { complete({}); });
}

void RKYouTubeRequest::refreshThen(const std::function<void()> &next)
{
    // The step in next runs later, from the network callback, so callers return right after this
    // call. On failure next is not called, as the request has ended by then.
    const QString refresh = storedRefreshToken(mCacheKey);
    if (refresh.isEmpty()) {
        fail(signInRefused());
        return;
    }
    const QVariantMap keys = RKServiceKeys::keysForSite(kYouTubeSiteId);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("client_id"), keys.value(kClientId).toString());
    form.addQueryItem(QStringLiteral("client_secret"), keys.value(kClientSecret).toString());
    form.addQueryItem(QStringLiteral("refresh_token"), refresh);
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    QNetworkRequest request(RKYouTubeSite::tokenUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // In milliseconds: the transfer is aborted when no data moves for a minute.
    request.setTransferTimeout(60000);
    QNetworkReply *reply = track(mNetwork->post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    connect(reply, &QNetworkReply::finished, this, [this, reply, next] {
        // Scheduled before the early returns, so the reply is released on each path.
        reply->deleteLater();
        if (mEnded)
            return;
        const QByteArray body = reply->readAll();
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        const QString token = answer.value(QStringLiteral("access_token")).toString();
        // An answer without an access token is a failure too, even if the transfer went well.
        if (reply->error() != QNetworkReply::NoError || token.isEmpty()) {
            // A refresh token that was revoked or has expired: the account has to be signed in again. Any
            // other failure (the network, the service) leaves the sign-in as it is.
            const bool refused =
                answer.value(QStringLiteral("error")).toString() == QLatin1String("invalid_grant");
            // The token address gives "error" as a plain string, while errorOfReply looks for an
            // object there, so invalid_grant has to be recognised here.
            fail(refused ? signInRefused() : errorOfReply(reply, body));
            return;
        }
        // Stored before next runs, because the steps read the token from the table and not from an
        // argument.
        accessTokens().insert(mCacheKey, token);
        next();
    });
}

void RKYouTubeRequest::signOut()
{
    // Read before the keyring entry is removed, since revoking needs it afterwards.
    const QString refresh = storedRefreshToken(mCacheKey);
    accessTokens().remove(mCacheKey);
    KeyChainCreator::removeFromKeyChainUser(mCacheKey, kYouTubeSiteId);
    // With no refresh token there is nothing to revoke, and the sign-out is done without the
    // network.
    if (refresh.isEmpty()) {
        complete({});
        return;
    }
    QNetworkRequest request(RKYouTubeSite::revokeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(30000);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("token"), refresh);
    QNetworkReply *reply = track(mNetwork->post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    // The token is gone here whatever the service answers.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        complete({});
    });
}

void RKYouTubeRequest::fetchCategories()
{
    const QString token = accessTokens().value(mCacheKey);
    // A missing access token uses up the request's one renewal; this method then starts again from
    // the top with the new token.
    if (token.isEmpty() && !mRefreshed) {
        mRefreshed = true;
        refreshThen([this] { fetchCategories(); });
        return;
    }
    QUrl url = RKYouTubeSite::categoriesUrl();
    QString region = QLocale::territoryToCode(QLocale::system().territory());
    // Only a two-letter code is sent. QLocale can also give an empty string, or "001" for the
    // world, and both fall back to US.
    if (region.size() != 2)
        region = QStringLiteral("US");
    url.setQuery(QStringLiteral("part=snippet&regionCode=") + region);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(60000);
    QNetworkReply *reply = track(mNetwork->get(request));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // mEnded is tested first, so that a request which is already over does not start a
        // refresh.
        if (mEnded || retriedAfterRefresh(reply, [this] { fetchCategories(); }))
            return;
        const QByteArray body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError) {
            fail(errorOfReply(reply, body));
            return;
        }
        // An answer without items completes with an empty list, not with an error.
        QVariantList list;
        for (const QJsonValue &entry :
             QJsonDocument::fromJson(body).object().value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = entry.toObject();
            const QJsonObject snippet = item.value(QStringLiteral("snippet")).toObject();
            // Only an explicit false leaves a category out, as no movie can be filed under it; a
            // missing field counts as true.
            if (!snippet.value(QStringLiteral("assignable")).toBool(true))
                continue;
            // The id goes under the key that startUpload reads back and sends as categoryId.
            list.append(QVariantMap{{kCategory, item.value(QStringLiteral("id")).toString()},
                                    {kCategoryLabel, snippet.value(QStringLiteral("title")).toString()}});
        }
        complete({{kCategoriesList, list}});
    });
}

void RKYouTubeRequest::startUpload()
{
    const QString path = mInfo.value(kPublishImageUrl).toString();
    // This method runs a second time after a token refresh, so the file of the first run is closed
    // and freed here. On the first run the pointer is null, which delete accepts.
    delete mFile;
    mFile = new QFile(path, this);
    // Tested before the token, so a missing movie ends the request without any network traffic.
    if (path.isEmpty() || !mFile->open(QIODevice::ReadOnly)) {
        fail(described(-1, kVideoFileDoesNotExistError));
        return;
    }
    // Taken once and used for the announced length, each Content-Range and the progress, so these
    // always agree with one another.
    mFileSize = mFile->size();
    const QString token = accessTokens().value(mCacheKey);
    if (token.isEmpty() && !mRefreshed) {
        mRefreshed = true;
        refreshThen([this] { startUpload(); });
        return;
    }
    QJsonObject snippet{{QStringLiteral("title"), mInfo.value(kPublishImageTitle).toString()},
                        {QStringLiteral("description"), mInfo.value(kPublishImageDescription).toString()}};
    QJsonArray tags;
    // The separator is a comma with a space: "sea, sun" gives two tags, "sea,sun" gives one.
    for (const QString &tag :
         mInfo.value(kPublishImageTag).toString().split(QStringLiteral(", "), Qt::SkipEmptyParts))
        tags.append(tag);
    if (!tags.isEmpty())
        snippet.insert(QStringLiteral("tags"), tags);
    // Left out when empty, like the tags, so that the service gets no blank category id.
    const QString category = mInfo.value(kCategory).toString();
    if (!category.isEmpty())
        snippet.insert(QStringLiteral("categoryId"), category);
    // An item without a privacy value counts as 1, which is sent as private.
    const QJsonObject status{{QStringLiteral("privacyStatus"),
                              privacyStatus(mInfo.value(QStringLiteral("AccountPrivacy"), 1).toInt())}};
    const QByteArray metadata =
        QJsonDocument(QJsonObject{{QStringLiteral("snippet"), snippet}, {QStringLiteral("status"), status}})
            .toJson(QJsonDocument::Compact);
    QUrl url = RKYouTubeSite::uploadUrl();
    // The part list names the two objects in the metadata and has to change with them.
    url.setQuery(QStringLiteral("uploadType=resumable&part=snippet,status"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=UTF-8"));
    // These two headers describe the movie that follows later; the body of this request is only
    // the JSON metadata.
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(mFileSize));
    request.setRawHeader("X-Upload-Content-Type", contentTypeOf(path).toLatin1());
    request.setTransferTimeout(60000);
    QNetworkReply *reply = track(mNetwork->post(request, metadata));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (mEnded || retriedAfterRefresh(reply, [this] { startUpload(); }))
            return;
        const QByteArray body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError) {
            fail(errorOfReply(reply, body));
            return;
        }
        // Location names the upload session that takes the pieces. Resolving it against the
        // reply's address lets a relative one work as well.
        const QUrl session = reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
        // The file goes only where a token may go.
        if (!RKServiceKeys::isSafeAddress(session)) {
            fail(described(500, kBadRequestError));
            return;
        }
        mSession = session;
        sendNextChunk(0);
    });
}

void RKYouTubeRequest::sendNextChunk(qint64 from)
{
    // A movie of 20971520 bytes goes in three pieces, starting at 0, 8388608 and 16777216, the
    // last one 4194304 bytes long. When from equals the file size the length is 0, and the empty
    // request only asks for the state of the upload.
    const qint64 length = std::min(kChunkSize, mFileSize - from);
    QByteArray piece;
    if (length > 0) {
        // A short read means the file no longer holds what was announced; sending it would
        // contradict the Content-Range.
        if (!mFile->seek(from) || (piece = mFile->read(length)).size() != length) {
            fail(described(-1, kVideoFileDoesNotExistError));
            return;
        }
    }
    QNetworkRequest request(mSession);
    // Read from the table for each piece, so a piece repeated after a refresh carries the new
    // token.
    request.setRawHeader("Authorization", "Bearer " + accessTokens().value(mCacheKey).toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeOf(mFile->fileName()));
    request.setRawHeader(
        "Content-Range",
        length > 0
            ? QStringLiteral("bytes %1-%2/%3").arg(from).arg(from + length - 1).arg(mFileSize).toLatin1()
            : QStringLiteral("bytes */%1").arg(mFileSize).toLatin1());
    request.setTransferTimeout(60000);
    QNetworkReply *reply = track(mNetwork->put(request, piece));
    connect(reply, &QNetworkReply::uploadProgress, this, [this, from](qint64 sent, qint64) {
        // Progress is for the whole movie: 4 MiB sent of the piece that starts at 8 MiB of 20 MiB
        // gives 12 / 20 = 0.6. An empty file reports none, which avoids dividing by zero.
        if (mFileSize > 0)
            didCompleteRequestProgress(double(from + sent) / double(mFileSize));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, from, length] {
        reply->deleteLater();
        if (mEnded || retriedAfterRefresh(reply, [this, from] { sendNextChunk(from); }))
            return;
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // In this protocol 308 means the upload is not complete yet, so it is handled before the
        // general error check.
        if (status == 308) {
            // The service says how much it has: the next piece starts after it. A piece it took nothing
            // of ends the upload rather than being sent for ever.
            const QByteArray range = reply->rawHeader("Range");
            // "bytes=0-8388607" loses its first 8 characters, and 8388607 + 1 = 8388608 is the
            // next byte to send. Without the header the service holds nothing, and sending starts
            // again at 0.
            const qint64 next = range.startsWith("bytes=0-") ? range.mid(8).toLongLong() + 1 : 0;
            // An empty piece is exempt from this test: its from is the file size, so the place it
            // is told to go on from normally lies before it.
            if (length > 0 && next <= from && range.startsWith("bytes=0-")) {
                fail(described(500, QStringLiteral("500")));
                return;
            }
            sendNextChunk(next);
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // The connection broke off before the answer was whole, or the service failed for a moment
            // (as its documentation has it, an upload is resumed after 500, 502, 503 and 504): it may have
            // taken the piece, or the whole movie, all the same. It is asked once where the upload stands
            // (an empty piece), and the upload goes on from there: a movie sent again would be published
            // twice.
            const bool brokeOff = reply->error() < QNetworkReply::ProxyConnectionRefusedError &&
                                  reply->error() != QNetworkReply::OperationCanceledError;
            const bool serviceFailed = status >= 500 && status <= 504;
            if ((brokeOff || serviceFailed) && !mAskedWhereItStands) {
                // Not reset afterwards, so one upload asks only once; a second interruption ends
                // it with an error.
                mAskedWhereItStands = true;
                qCInfo(lcYouTube) << "the upload was interrupted; asking where it stands";
                // Starting at the file size makes the piece empty. If the movie had arrived whole,
                // the answer carries its id and the code below completes; otherwise a 308 gives
                // the place to go on from.
                sendNextChunk(mFileSize);
                return;
            }
            fail(errorOfReply(reply, body));
            return;
        }
        const QString id = QJsonDocument::fromJson(body).object().value(QStringLiteral("id")).toString();
        // Without an id no page address can be made, so even an accepted upload counts as failed
        // here.
        if (id.isEmpty()) {
            fail(described(status, QString::number(status)));
            return;
        }
        const QString key = mInfo.value(kPublishDocument).toString();
        // The document key appears twice, as a value and as the name the address is stored under:
        // for key "d1" the map holds kPublishDocument with "d1", and "d1" with the video's
        // address.
        complete({{kPublishDocument, key}, {key, RKYouTubeSite::watchAddress(id)}});
    });
}
