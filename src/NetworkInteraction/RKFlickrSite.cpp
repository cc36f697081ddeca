/*
 * Talks to Flickr: signs a person in with OAuth 1.0a through the browser, lists their albums, and
 * uploads photos and files them into albums. RKFlickrSite supplies the addresses, the stored form
 * of the token and the meaning of error codes, and hands out RKFlickrRequest objects. A request
 * starts in performRequest and moves through a chain of network calls, each one starting the next
 * from its reply, until complete or fail is called. Replies that arrive once mEnded is set are
 * dropped. The albums made during a publish are kept in a table shared by all requests, so that
 * later photos can join them.
 */
#include "NetworkInteraction/RKFlickrSite.h"

#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Localization.h"
#include "Plugins/Shared/RKBrowserSignIn.h"
#include "Plugins/Shared/RKOAuth2SignIn.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrlQuery>
#include <QWidget>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcFlickr, "ravik.flickr")

namespace {

const QString kConsumerKey = QStringLiteral("ConsumerKey");
const QString kConsumerSecret = QStringLiteral("ConsumerSecret");
// The value under this key holds token and secret together as one form-encoded text, written by
// tokenText and read back by tokenOfText.
const QString kToken = QStringLiteral("ASTD");
const QString kAlbumList = QStringLiteral("AlbumList");
const QString kAlbumName = QStringLiteral("AlbumName");
const QString kUserName = QStringLiteral("UserName");
const QString kUserPhotoDownloadPath = QStringLiteral("UserPhotoDownloadPath");
const QString kLoginWindow = QStringLiteral("LoginWindow");
// Milliseconds, so 60 seconds. Qt counts it as time without data moving, so a long upload that
// keeps progressing is not cut off.
constexpr int kTimeout = 60000;

QUrl under(const QString &realHost, const QString &path)
{
    return RKBuiltInSite::serviceAddress(kFlickrSiteId, realHost, path);
}

platform::Error described(qint64 code, const QString &description)
{
    return platform::Error::withDescription(kFlickrSiteId, code, description);
}

// The albums each publish made, by the publish's own key: the later photos of its batch go in too.
QHash<QString, QString> &newAlbums()
{
    // One table for the whole process, without a lock, so requests and forgetNewAlbum must use it
    // from the same thread. Entries stay until forgetNewAlbum removes them.
    static QHash<QString, QString> albums;
    return albums;
}

// Parameters as a form or a query: every key and value percent-encoded as OAuth signs them.
QByteArray encoded(const QMultiMap<QString, QVariant> &parameters)
{
    QByteArray text;
    for (auto entry = parameters.cbegin(); entry != parameters.cend(); ++entry) {
        if (!text.isEmpty())
            text += '&';
        // Percent-encoding both sides keeps separators inside a value from splitting it: the title
        // "a b&c" becomes title=a%20b%26c. A space becomes %20 and not a plus sign, as the OAuth
        // signature requires.
        text +=
            QUrl::toPercentEncoding(entry.key()) + '=' + QUrl::toPercentEncoding(entry.value().toString());
    }
    return text;
}

QString contentTypeOf(const QString &path)
{
    // Goes by the last suffix alone, in any letter case, and does not look into the file: IMG.JPG
    // gives image/jpeg. An unknown or missing suffix falls through to image/png.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return QStringLiteral("image/tiff");
    if (suffix == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    return QStringLiteral("image/png");
}

// The upload's answer, which is XML whatever format was asked for: the photo's id, or Flickr's error.
struct UploadAnswer {
    QString photoId;
    qint64 code = 0;
    QString message;
    // False until an rsp element says otherwise, so an empty or unrelated answer counts as a
    // failure.
    bool ok = false;
};

// Walks the elements of the answer one level at a time. A refusal such as an rsp with stat "fail"
// around an err with code 6 gives ok false and code 6. An rsp marked ok but without a photoid
// leaves photoId empty, which is why upload tests both.
UploadAnswer readUploadAnswer(const QByteArray &body)
{
    UploadAnswer answer;
    QXmlStreamReader xml(body);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("rsp")) {
            answer.ok = xml.attributes().value(QStringLiteral("stat")) == QLatin1String("ok");
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("photoid")) {
                    // Each branch has to read its element to the end, here through readElementText
                    // and elsewhere through skipCurrentElement. Otherwise the next
                    // readNextStartElement would step into the element's children instead of on to
                    // its sibling.
                    answer.photoId = xml.readElementText().trimmed();
                } else if (xml.name() == QLatin1String("err")) {
                    answer.code = xml.attributes().value(QStringLiteral("code")).toLongLong();
                    answer.message = xml.attributes().value(QStringLiteral("msg")).toString();
                    xml.skipCurrentElement();
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // The reader asks for more text after the document's end; anything else wrong is a broken answer.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        answer.ok = false;
    return answer;
}

} // namespace

RKFlickrSite::RKFlickrSite() : RKBuiltInSite(kFlickrSiteId, {kConsumerKey, kConsumerSecret})
{
}

RKFlickrSite *RKFlickrSite::sharedSite()
{
    // Made on first use and not deleted, so it stays valid even while other static objects are
    // destroyed at exit.
    static RKFlickrSite *site = new RKFlickrSite;
    return site;
}

RKRequestFactory RKFlickrSite::classForRequest(int64_t requestType)
{
    // A type listed here also needs its branch in performRequest. For other types the factory
    // returned is empty and must be tested before it is called.
    switch (requestType) {
    case kLoginRequest:
    case kListContainersRequest:
    case kUploadRequest:
        return [] { return std::make_shared<RKFlickrRequest>(); };
    default:
        return {};
    }
}

// The three OAuth addresses are used in this order: a request token is fetched, the person
// approves it on the authorize page, and the approved token is exchanged for an access token.
QUrl RKFlickrSite::requestTokenUrl()
{
    return under(QStringLiteral("www.flickr.com"), QStringLiteral("/services/oauth/request_token"));
}

QUrl RKFlickrSite::authorizeUrl()
{
    return under(QStringLiteral("www.flickr.com"), QStringLiteral("/services/oauth/authorize"));
}

QUrl RKFlickrSite::accessTokenUrl()
{
    return under(QStringLiteral("www.flickr.com"), QStringLiteral("/services/oauth/access_token"));
}

QUrl RKFlickrSite::restUrl()
{
    return under(QStringLiteral("www.flickr.com"), QStringLiteral("/services/rest/"));
}

QUrl RKFlickrSite::uploadUrl()
{
    // Uploads have a host of their own, apart from the REST calls.
    return under(QStringLiteral("up.flickr.com"), QStringLiteral("/services/upload/"));
}

QUrl RKFlickrSite::buddyIconUrl(const QString &nsid, const QString &iconServer, int iconFarm)
{
    if (iconServer.toLongLong() <= 0)
        return under(QStringLiteral("www.flickr.com"), QStringLiteral("/images/buddyicon.gif"));
    return under(QStringLiteral("farm%1.staticflickr.com").arg(iconFarm),
                 QStringLiteral("/%1/buddyicons/%2.jpg").arg(iconServer, nsid));
}

QString RKFlickrSite::photoPageAddress(const QString &nsid, const QString &photoId)
{
    // Both texts go into one arg() call on purpose: an encoded nsid such as 12%40N01 contains
    // something that looks like a place marker, and a second, chained arg() could replace it.
    return QStringLiteral("https://www.flickr.com/photos/%1/%2/")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(nsid)),
             QString::fromLatin1(QUrl::toPercentEncoding(photoId)));
}

// Packs both halves into one text for storage: token "a&b" with secret "c" becomes
// oauth_token=a%26b&oauth_token_secret=c.
QString RKFlickrSite::tokenText(const QString &token, const QString &secret)
{
    QMultiMap<QString, QVariant> fields;
    fields.insert(QStringLiteral("oauth_token"), token);
    fields.insert(QStringLiteral("oauth_token_secret"), secret);
    return QString::fromLatin1(encoded(fields));
}

std::pair<QString, QString> RKFlickrSite::tokenOfText(const QString &text)
{
    // A field that is not there comes back as an empty string, which performRequest treats as not
    // signed in.
    const QMultiMap<QString, QString> fields = RKOAuth1::formFields(text.toUtf8());
    return {fields.value(QStringLiteral("oauth_token")), fields.value(QStringLiteral("oauth_token_secret"))};
}

platform::Error RKFlickrSite::errorOfFailure(const QString &call, qint64 code, const QString &message)
{
    // These codes mean the same whichever call was made, so they are settled before the call's
    // name is looked at.
    switch (code) {
    case 96:  // invalid signature
    case 97:  // missing signature
    case 98:  // login failed / invalid auth token
    case 100: // invalid API key
        return described(code, kInvalidAuthError);
    case 99: // not signed in, or the call lacks the permission
        return described(code, kInsufficientPermissionError);
    default:
        break;
    }
    // Low codes depend on the call: 1 means a missing album for addPhoto but an unknown user for
    // getList. Hence each test here compares the call's name as well as the code.
    if (call == QLatin1String("upload") && code == 6)
        return described(code, kUploadLimitError);
    if (call == QLatin1String("flickr.photosets.addPhoto") && code == 1)
        return described(code, kAlbumNotFoundError);
    if (call == QLatin1String("flickr.photosets.create") && code == 3)
        return described(code, kMaxAlbumCountError);
    if (call == QLatin1String("flickr.photosets.getList") && code == 1)
        return described(code, kInvalidUserError);
    // What is left keeps Flickr's own message, or the number as text if there is none: code 105
    // without a message is described as "105".
    return described(code, message.isEmpty() ? QString::number(code) : message);
}

RKFlickrRequest::RKFlickrRequest() : RKBuiltInSiteRequest(kFlickrSiteId, lcFlickr())
{
    // Redirects are not followed: a signed call goes only where it was sent.
    mNetwork->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

RKFlickrRequest::~RKFlickrRequest() = default;

// Turns a list, or one text with commas, into Flickr's space-separated tags. The text "sea, New
// York,," becomes sea "New York", with quotes around the tag that contains a space.
QString RKFlickrRequest::tagsField(const QVariant &tags)
{
    QStringList list = tags.toStringList();
    // A QVariant holding a string converts to a list of one, commas included, so that case is
    // split by hand.
    if (tags.typeId() == QMetaType::QString)
        list = tags.toString().split(u',', Qt::SkipEmptyParts);
    QStringList fields;
    for (QString tag : list) {
        tag = tag.trimmed();
        // A quote inside a tag would end the quoting added below. The test for emptiness follows,
        // so a tag made of nothing but quotes is dropped.
        tag.remove(u'"');
        if (tag.isEmpty())
            continue;
        fields.append(tag.contains(u' ') ? u'"' + tag + u'"' : tag);
    }
    return fields.join(u' ');
}

void RKFlickrRequest::performRequest()
{
    if (!begin())
        return;
    // Signing in comes before the token check because it is the request that obtains the token.
    if (mRequestType == kLoginRequest) {
        signIn();
        return;
    }
    std::tie(mToken, mTokenSecret) = RKFlickrSite::tokenOfText(mInfo.value(kToken).toString());
    if (mToken.isEmpty()) {
        // Uses the code Flickr itself gives for an invalid token, so this failure reads the same
        // as a refusal from the server.
        fail(described(98, kInvalidAuthError));
        return;
    }
    switch (mRequestType) {
    case kListContainersRequest:
        fetchAlbums();
        break;
    case kUploadRequest:
        upload();
        break;
    default:
        fail(described(-1, kBadRequestError));
        break;
    }
}

void RKFlickrRequest::stopping()
{
    // The browser's sign-in stops listening.
    if (mBrowser)
        mBrowser->cancel();
}

RKOAuth1::Credentials RKFlickrRequest::credentials(const QString &token, const QString &secret) const
{
    // Token and secret change with the stage of the sign-in: both are empty for the request token,
    // then they are the request token's pair, and later the access token's pair.
    const QVariantMap keys = RKServiceKeys::keysForSite(kFlickrSiteId);
    return {keys.value(kConsumerKey).toString(), keys.value(kConsumerSecret).toString(), token, secret};
}

platform::Error RKFlickrRequest::errorOfReply(QNetworkReply *reply) const
{
    // A failure of the connection is reported before the HTTP status is considered, since there
    // may be no status at all.
    if (platform::Error failed = transportFailure(reply))
        return failed;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect ends here too, because it is not followed: a 302 becomes an error described as
    // "302". Flickr's own failures can arrive with status 200, so callers still have to check the
    // body.
    if (status < 200 || status >= 300)
        return described(status, QString::number(status));
    return {};
}

// Sends one signed GET of the sign-in and passes the decoded form fields on. The extras, the
// callback address or the verifier, are given to signedParameters so that they are covered by the
// signature.
void RKFlickrRequest::callForToken(const QUrl &url, const RKOAuth1::Credentials &signer,
                                   const QMultiMap<QString, QVariant> &extras,
                                   const std::function<void(const QMultiMap<QString, QString> &fields)> &then)
{
    const QMultiMap<QString, QVariant> oauth = RKOAuth1::signedParameters("GET", url, signer, {}, extras);
    QUrl withQuery = url;
    // The text is already encoded, and StrictMode makes QUrl take it as it is, so that what is
    // sent matches what was signed.
    withQuery.setQuery(QString::fromLatin1(encoded(oauth)), QUrl::StrictMode);
    QNetworkRequest request(withQuery);
    request.setTransferTimeout(kTimeout);
    QNetworkReply *reply = track(mNetwork->get(request));
    connect(reply, &QNetworkReply::finished, this, [this, reply, then] {
        // Deletion waits for the event loop, so the reply can still be read below, and it is freed
        // on each way out of this function.
        reply->deleteLater();
        if (mEnded)
            return;
        const QByteArray body = reply->readAll();
        if (const platform::Error failed = errorOfReply(reply)) {
            // A refused consumer or token is an authorisation the program does not have.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            fail(status == 401 ? described(status, kInvalidAuthError) : failed);
            return;
        }
        then(RKOAuth1::formFields(body));
    });
}

// Makes one signed REST call and passes on the parsed answer if Flickr marked it ok. Any other
// outcome ends the request through fail, so the callbacks given here have no error case of their
// own.
void RKFlickrRequest::callRest(const QByteArray &verb, const QString &method,
                               QMultiMap<QString, QVariant> parameters, const Json &then)
{
    const QUrl url = RKFlickrSite::restUrl();
    if (!RKServiceKeys::isSafeAddress(url)) {
        fail(described(-1, kBadRequestError));
        return;
    }
    // These go in before signing because the signature covers the parameters. Adding one after
    // signedParameters would make Flickr refuse the call. The nojsoncallback value asks for bare
    // JSON instead of a function call wrapped around it.
    parameters.insert(QStringLiteral("method"), method);
    parameters.insert(QStringLiteral("format"), QStringLiteral("json"));
    parameters.insert(QStringLiteral("nojsoncallback"), QStringLiteral("1"));
    QMultiMap<QString, QVariant> all = parameters;
    const QMultiMap<QString, QVariant> oauth =
        RKOAuth1::signedParameters(verb, url, credentials(mToken, mTokenSecret), parameters);
    for (auto entry = oauth.cbegin(); entry != oauth.cend(); ++entry)
        all.insert(entry.key(), entry.value());
    QNetworkReply *reply = nullptr;
    // The same parameters travel in the address for a GET and in the form body otherwise. The verb
    // is part of the signature, so it has to match the way the call is sent.
    if (verb == "GET") {
        QUrl withQuery = url;
        withQuery.setQuery(QString::fromLatin1(encoded(all)), QUrl::StrictMode);
        QNetworkRequest request(withQuery);
        request.setTransferTimeout(kTimeout);
        reply = track(mNetwork->get(request));
    } else {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        request.setTransferTimeout(kTimeout);
        reply = track(mNetwork->post(request, encoded(all)));
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, method, then] {
        reply->deleteLater();
        if (mEnded)
            return;
        const QByteArray body = reply->readAll();
        if (const platform::Error error = errorOfReply(reply)) {
            fail(error);
            return;
        }
        // A body that is not JSON gives an empty map. Its stat is then not "ok", so the request
        // fails with code 0 and the description "0".
        const QVariantMap answer = QJsonDocument::fromJson(body).object().toVariantMap();
        if (answer.value(QStringLiteral("stat")).toString() != QLatin1String("ok")) {
            fail(RKFlickrSite::errorOfFailure(method, answer.value(QStringLiteral("code")).toLongLong(),
                                              answer.value(QStringLiteral("message")).toString()));
            return;
        }
        then(answer);
    });
}

void RKFlickrRequest::signIn()
{
    // Null if no window was passed in or the object is not a widget.
    QWidget *window = qobject_cast<QWidget *>(mInfo.value(kLoginWindow).value<QObject *>());
    mBrowser =
        new RKBrowserSignIn(platform::localized(QStringLiteral("FLICKR_SIGNIN_BROWSER_WAITING")), window);
    // Makes this request the owner, so the browser helper is deleted along with it.
    mBrowser->setParent(this);
    // Listening has to start before redirectUri() is read, because that address is sent to Flickr
    // as the place to return to.
    if (!mBrowser->listen()) {
        fail(described(-1004, kNetworkConnectionError));
        return;
    }
    QMultiMap<QString, QVariant> callback;
    callback.insert(QStringLiteral("oauth_callback"), mBrowser->redirectUri());
    callForToken(RKFlickrSite::requestTokenUrl(), credentials(), callback,
                 [this](const QMultiMap<QString, QString> &fields) {
                     const QString token = fields.value(QStringLiteral("oauth_token"));
                     // OAuth 1.0a requires this confirmation. Without it the server has not
                     // accepted the callback address, and the browser would not come back here.
                     if (fields.value(QStringLiteral("oauth_callback_confirmed")) != QLatin1String("true") ||
                         token.isEmpty()) {
                         fail(described(-1, kInvalidAuthError));
                         return;
                     }
                     askForAccess(token, fields.value(QStringLiteral("oauth_token_secret")));
                 });
}

void RKFlickrRequest::askForAccess(const QString &requestToken, const QString &requestSecret)
{
    QUrl page = RKFlickrSite::authorizeUrl();
    QUrlQuery query;
    // QUrlQuery expects its values already encoded, so the token is encoded before it is added.
    query.addQueryItem(QStringLiteral("oauth_token"),
                       QString::fromLatin1(QUrl::toPercentEncoding(requestToken)));
    // The write permission includes reading and covers everything done here: listing albums,
    // uploading, and making or filling an album.
    query.addQueryItem(QStringLiteral("perms"), QStringLiteral("write"));
    page.setQuery(query);
    qCInfo(lcFlickr) << "sign-in continues in the browser";
    mBrowser->open(
        page,
        [requestToken](const QUrlQuery &answer) {
            // Ties the browser's answer to this sign-in: an answer carrying another request token
            // does not match.
            return answer.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded) == requestToken;
        },
        [this, requestToken, requestSecret](const QUrlQuery &answer, const platform::Error &error) {
            if (mEnded)
                return;
            const QString verifier =
                answer.queryItemValue(QStringLiteral("oauth_verifier"), QUrl::FullyDecoded);
            if (verifier.isEmpty()) {
                // The person closed the waiting sheet, or the browser could not be opened.
                fail(error ? error : described(-999, QStringLiteral("Cancelled")));
                return;
            }
            qCInfo(lcFlickr) << "the browser brought the sign-in back";
            QMultiMap<QString, QVariant> extras;
            extras.insert(QStringLiteral("oauth_verifier"), verifier);
            // This exchange is signed with the request token's pair. The reply brings the lasting
            // pair, which replaces it in mToken and mTokenSecret.
            callForToken(RKFlickrSite::accessTokenUrl(), credentials(requestToken, requestSecret), extras,
                         [this](const QMultiMap<QString, QString> &fields) {
                             mToken = fields.value(QStringLiteral("oauth_token"));
                             mTokenSecret = fields.value(QStringLiteral("oauth_token_secret"));
                             const QString nsid = fields.value(QStringLiteral("user_nsid"));
                             if (mToken.isEmpty() || nsid.isEmpty()) {
                                 fail(described(-1, kInvalidAuthError));
                                 return;
                             }
                             // Has to follow the assignment of mToken and mTokenSecret, since
                             // callRest signs the next call with them. The map is the start of the
                             // final result and gains the picture's path later.
                             fetchUser({{kToken, RKFlickrSite::tokenText(mToken, mTokenSecret)},
                                        {kUserName, fields.value(QStringLiteral("username"))},
                                        {kFlickrFullName, fields.value(QStringLiteral("fullname"))},
                                        {kFlickrUserNSID, nsid}});
                         });
        });
}

// Looks up the name and the place of the picture. A failure of this call fails the whole sign-in,
// unlike a failure to fetch the picture itself.
void RKFlickrRequest::fetchUser(const QVariantMap &signedIn)
{
    QMultiMap<QString, QVariant> parameters;
    parameters.insert(QStringLiteral("user_id"), signedIn.value(kFlickrUserNSID));
    callRest(
        "GET", QStringLiteral("flickr.people.getInfo"), parameters,
        [this, signedIn](const QVariantMap &answer) {
            const QVariantMap person = answer.value(QStringLiteral("person")).toMap();
            QVariantMap info = signedIn;
            // Flickr wraps text in an object with a _content field. An empty name leaves the one
            // from the token exchange in place.
            const QString name =
                person.value(QStringLiteral("username")).toMap().value(QStringLiteral("_content")).toString();
            if (!name.isEmpty())
                info.insert(kUserName, name);
            const QString nsid =
                person.value(QStringLiteral("nsid"), signedIn.value(kFlickrUserNSID)).toString();
            fetchIcon(RKFlickrSite::buddyIconUrl(nsid, person.value(QStringLiteral("iconserver")).toString(),
                                                 person.value(QStringLiteral("iconfarm")).toInt()),
                      info);
        });
}

void RKFlickrRequest::fetchIcon(const QUrl &icon, QVariantMap signedIn)
{
    const QString place = mInfo.value(kUserPhotoDownloadPath).toString();
    // Without a place to store the picture, or with an address that does not pass the check, the
    // sign-in completes without one.
    if (place.isEmpty() || !RKServiceKeys::isSafeAddress(icon)) {
        complete(signedIn);
        return;
    }
    QNetworkRequest request(icon);
    request.setTransferTimeout(kTimeout);
    QNetworkReply *reply = track(mNetwork->get(request));
    connect(reply, &QNetworkReply::finished, this, [this, reply, place, signedIn]() mutable {
        reply->deleteLater();
        if (mEnded)
            return;
        const QByteArray bytes = reply->readAll();
        // The sign-in stands without its picture: only a picture is kept.
        if (!errorOfReply(reply) && !QImage::fromData(bytes).isNull()) {
            // Beside a picture already there, for the account to put in its place.
            const QString path = QFileInfo::exists(place) ? place + u'.' + randomUrlSafeText(6) : place;
            // QSaveFile puts the file in place on commit, so a failed write leaves no partial
            // picture. The path is reported after a successful commit and not otherwise.
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
                signedIn.insert(kDownloadedUserPhoto, path);
        }
        qCInfo(lcFlickr) << "signed in";
        complete(signedIn);
    });
}

void RKFlickrRequest::fetchAlbums()
{
    // Reduces each photoset to its name and id, in Flickr's order. An account without albums
    // completes with an empty list and does not count as a failure.
    callRest("GET", QStringLiteral("flickr.photosets.getList"), {}, [this](const QVariantMap &answer) {
        QVariantList albums;
        for (const QVariant &entry :
             answer.value(QStringLiteral("photosets")).toMap().value(QStringLiteral("photoset")).toList()) {
            const QVariantMap set = entry.toMap();
            albums.append(QVariantMap{
                {kAlbumName, set.value(QStringLiteral("title")).toMap().value(QStringLiteral("_content"))},
                {kFlickrAlbumId, set.value(QStringLiteral("id")).toString()}});
        }
        complete({{kAlbumList, albums}});
    });
}

void RKFlickrRequest::upload()
{
    const QString path = mInfo.value(kPublishImageUrl).toString();
    // Until the file is given to the multipart body it has no owner, so each early return up to
    // there has to delete it.
    auto *file = new QFile(path);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        fail(described(-1, kImageNotFoundError));
        return;
    }
    const QUrl url = RKFlickrSite::uploadUrl();
    // The signed photo goes over HTTPS only (or to the tests' stand-in on this computer).
    if (!RKServiceKeys::isSafeAddress(url)) {
        delete file;
        fail(described(-1, kBadRequestError));
        return;
    }
    // A photo without a stored choice is uploaded as public. Privacy 0 with friends set gives
    // is_public 0, is_friend 1 and is_family 0, while for a public photo the last two are 0
    // whatever was stored.
    const int privacy = mInfo.value(QStringLiteral("AccountPrivacy"), 1).toInt();
    const bool isPublic = privacy == 1;
    QMultiMap<QString, QVariant> fields;
    fields.insert(QStringLiteral("title"), mInfo.value(kPublishImageTitle).toString());
    fields.insert(QStringLiteral("description"), mInfo.value(kPublishImageDescription).toString());
    fields.insert(QStringLiteral("tags"), tagsField(mInfo.value(kPublishImageTag)));
    fields.insert(QStringLiteral("is_public"), isPublic ? QStringLiteral("1") : QStringLiteral("0"));
    fields.insert(QStringLiteral("is_friend"),
                  !isPublic && mInfo.value(QStringLiteral("VisibleToFriends")).toInt() == 1
                      ? QStringLiteral("1")
                      : QStringLiteral("0"));
    fields.insert(QStringLiteral("is_family"),
                  !isPublic && mInfo.value(QStringLiteral("VisibleToFamily")).toInt() == 1
                      ? QStringLiteral("1")
                      : QStringLiteral("0"));
    // Every field but the photo is signed.
    QMultiMap<QString, QVariant> all = fields;
    const QMultiMap<QString, QVariant> oauth =
        RKOAuth1::signedParameters("POST", url, credentials(mToken, mTokenSecret), fields);
    for (auto entry = oauth.cbegin(); entry != oauth.cend(); ++entry)
        all.insert(entry.key(), entry.value());
    // The signature fields travel as ordinary parts beside the others. Values are plain UTF-8
    // here, since a multipart body needs no percent-encoding, unlike the text made by encoded().
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto entry = all.cbegin(); entry != all.cend(); ++entry) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(entry.key()));
        part.setBody(entry.value().toString().toUtf8());
        body->append(part);
    }
    QHttpPart photo;
    QString name = QFileInfo(path).fileName();
    // A quote in the file name would end the filename value of the header early.
    name.remove(u'"');
    photo.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QStringLiteral("form-data; name=\"photo\"; filename=\"%1\"").arg(name));
    photo.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeOf(path));
    // The file is read while it is being sent, not loaded beforehand, and the part does not own
    // it. It therefore has to stay open until the reply finishes: the body owns the file and,
    // further down, the reply owns the body, so deleting the reply frees all three.
    photo.setBodyDevice(file);
    file->setParent(body);
    body->append(photo);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeout);
    QNetworkReply *reply = track(mNetwork->post(request, body));
    body->setParent(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // The total can be 0 or -1 when Qt has no size to report, hence the test above. Sending
        // 512 of 2048 bytes reports 0.25.
        if (total > 0)
            didCompleteRequestProgress(double(sent) / double(total));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (mEnded)
            return;
        const QByteArray answerBody = reply->readAll();
        if (const platform::Error error = errorOfReply(reply)) {
            fail(error);
            return;
        }
        const UploadAnswer answer = readUploadAnswer(answerBody);
        // An answer with Flickr's own code is translated by errorOfFailure. One without a code,
        // such as a body that is not XML, is reported as 500.
        if (!answer.ok || answer.photoId.isEmpty()) {
            fail(answer.code != 0
                     ? RKFlickrSite::errorOfFailure(QStringLiteral("upload"), answer.code, answer.message)
                     : described(500, QStringLiteral("500")));
            return;
        }
        qCInfo(lcFlickr) << "photo uploaded";
        // The photo is on Flickr from here on. If the album step fails, the request fails as a
        // whole and the photo stays uploaded.
        putIntoAlbum(answer.photoId);
    });
}

// Settles the album for an uploaded photo. For a new album, the first photo finds no entry under
// the publish key and creates it; the next one finds the id and is added with addPhoto. This
// depends on the first answer having arrived before the second photo gets here, as the id is
// stored at that point.
void RKFlickrRequest::putIntoAlbum(const QString &photoId)
{
    const int fetchType = mInfo.value(kAlbumFetchType, 1).toInt();
    QString album = mInfo.value(kFlickrAlbumId).toString();
    const QString publishKey = mInfo.value(kFlickrNewAlbumKey).toString();
    if (fetchType == 0 && !publishKey.isEmpty())
        album = newAlbums().value(publishKey);
    if (fetchType == 0 && album.isEmpty()) {
        const QString name = mInfo.value(kAlbumName).toString();
        QMultiMap<QString, QVariant> parameters;
        parameters.insert(QStringLiteral("title"), name);
        // Flickr makes no empty album: the photo named here becomes its cover and first member, so
        // no addPhoto call is needed for it.
        parameters.insert(QStringLiteral("primary_photo_id"), photoId);
        callRest(
            "POST", QStringLiteral("flickr.photosets.create"), parameters,
            [this, photoId, name, publishKey](const QVariantMap &answer) {
                const QString made =
                    answer.value(QStringLiteral("photoset")).toMap().value(QStringLiteral("id")).toString();
                // Without a key there is nothing to share the album by, and an empty id is not
                // stored, so the next photo would not take it for an album.
                if (!publishKey.isEmpty() && !made.isEmpty())
                    newAlbums().insert(publishKey, made);
                uploaded(photoId, {{kFlickrAlbumId, made}, {kAlbumName, name}});
            });
        return;
    }
    // An existing album was asked for but no id came with it, so the photo stays outside any album
    // and the upload still succeeds.
    if (album.isEmpty()) {
        uploaded(photoId, {});
        return;
    }
    QMultiMap<QString, QVariant> parameters;
    parameters.insert(QStringLiteral("photoset_id"), album);
    parameters.insert(QStringLiteral("photo_id"), photoId);
    callRest("POST", QStringLiteral("flickr.photosets.addPhoto"), parameters,
             [this, photoId](const QVariantMap &) { uploaded(photoId, {}); });
}

// Builds the final result. The document's key appears twice: as the value of kPublishDocument and
// as a key of its own that leads to the photo's page, so the receiver reads the first to find the
// second. The album's id and name are included when this request created it.
void RKFlickrRequest::uploaded(const QString &photoId, const QVariantMap &album)
{
    const QString key = mInfo.value(kPublishDocument).toString();
    QVariantMap info = album;
    info.insert(kPublishDocument, key);
    info.insert(key, RKFlickrSite::photoPageAddress(mInfo.value(kFlickrUserNSID).toString(), photoId));
    complete(info);
}

void RKFlickrSite::forgetNewAlbum(const QString &publishKey)
{
    // Meant for the end of a publish: if the key is removed earlier, the next photo creates a
    // second album. Removing an unknown key does nothing.
    newAlbums().remove(publishKey);
}
