#pragma once

#include "NetworkInteraction/RKBuiltInSite.h"
#include "Plugins/Shared/RKOAuth1.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkReply;
class RKBrowserSignIn;

// The program's own Flickr client on Flickr's documented API, served under the Flickr site identifier the
// way a sharing plug-in serves its site: sign-in (type 1) with OAuth 1.0a in the desktop's browser, which
// Flickr sends back to a one-time loopback address, then the user's name and buddy icon; the albums
// (photosets, type 2); the upload of one photo (5) into a chosen album or a new one made with it. The
// consumer key and secret come from the keys file (RKServiceKeys, "ConsumerKey" and "ConsumerSecret");
// the token and its secret are the account's "ASTD", which only the keyring keeps. The service's address
// is Flickr's, or RAVIK_SERVICE_ENDPOINT_Flickr's for the tests' stand-in.
class RKFlickrSite : public RKBuiltInSite {
public:
    static RKFlickrSite *sharedSite();

    RKRequestFactory classForRequest(int64_t requestType) override;

    // The addresses, under the base (Flickr's hosts, or one stand-in for all of them).
    static QUrl requestTokenUrl();
    static QUrl authorizeUrl();
    static QUrl accessTokenUrl();
    static QUrl restUrl();
    static QUrl uploadUrl();
    // The buddy icon of a user, as the service documents it (its default icon for a user without one).
    static QUrl buddyIconUrl(const QString &nsid, const QString &iconServer, int iconFarm);
    // The page of an uploaded photo.
    static QString photoPageAddress(const QString &nsid, const QString &photoId);

    // The account's "ASTD": the access token and its secret in one text, and back.
    static QString tokenText(const QString &token, const QString &secret);
    static std::pair<QString, QString> tokenOfText(const QString &text);

    // Flickr's answer of failure (its error code and message) as the error the program's texts are chosen
    // by; `call` names what was asked ("upload", "flickr.photosets.addPhoto", …).
    static platform::Error errorOfFailure(const QString &call, qint64 code, const QString &message);
    // A publish is over: the album its first photo made is not looked up again.
    static void forgetNewAlbum(const QString &publishKey);

private:
    RKFlickrSite();
};

// One Flickr operation; runs on the main thread with the network's own asynchrony and ends once.
//   type 1: {"ASTD", "UserName", "UserNSID", "FullName", "DownloadedUserPhoto" (the icon's file, when
//   fetched)}; type 2: {"AlbumList": [{"AlbumName", "AlbumId"}]}; type 5: the item's "PublishImageUrl"
//   with its title, description, tags and privacy, into "AlbumId" (fetch type 1) or a new album named
//   "AlbumName" (fetch type 0), answering {"PublishDocument", <document key>: the photo's page} and, for a
//   new album, its "AlbumId" and "AlbumName".
class RKFlickrRequest : public RKBuiltInSiteRequest {
    Q_OBJECT

public:
    RKFlickrRequest();
    ~RKFlickrRequest() override;

    void performRequest() override;

    // Flickr's tags field: the tags separated by blanks, a tag with blanks in quotes.
    static QString tagsField(const QVariant &tags);

private:
    using Json = std::function<void(const QVariantMap &answer)>;

    void signIn();
    void askForAccess(const QString &requestToken, const QString &requestSecret);
    void fetchUser(const QVariantMap &signedIn);
    void fetchIcon(const QUrl &icon, QVariantMap signedIn);
    void fetchAlbums();
    void upload();
    void putIntoAlbum(const QString &photoId);
    void uploaded(const QString &photoId, const QVariantMap &album);

    void stopping() override;

    RKOAuth1::Credentials credentials(const QString &token = {}, const QString &secret = {}) const;
    // A signed call of the REST API; the answer's JSON when Flickr said "ok", else the request fails.
    void callRest(const QByteArray &verb, const QString &method, QMultiMap<QString, QVariant> parameters,
                  const Json &then);
    // A token call of the sign-in, signed in its query: the answer's form fields go on, a refusal fails.
    void callForToken(const QUrl &url, const RKOAuth1::Credentials &signer,
                      const QMultiMap<QString, QVariant> &extras,
                      const std::function<void(const QMultiMap<QString, QString> &fields)> &then);
    // The network's failure or the service's refusal of an HTTP call (nothing when it answered 2xx).
    platform::Error errorOfReply(QNetworkReply *reply) const;

    QPointer<RKBrowserSignIn> mBrowser;
    QString mToken;
    QString mTokenSecret;
};

inline const QString kFlickrUserNSID = QStringLiteral("UserNSID");
inline const QString kFlickrFullName = QStringLiteral("FullName");
inline const QString kFlickrAlbumId = QStringLiteral("AlbumId");
inline const QString kDownloadedUserPhoto = QStringLiteral("DownloadedUserPhoto");
// One publish's new album: the photos of its batch go into the album its first photo made.
inline const QString kFlickrNewAlbumKey = QStringLiteral("FlickrNewAlbumKey");
