#pragma once

#include "NetworkInteraction/RKRequest.h"

#include <QVariantMap>
#include <QtPlugin>

#include <functional>
#include <memory>

// Makes a new request of one class; a plug-in answers one per request type it serves.
using RKRequestFactory = std::function<std::shared_ptr<RKRequest>()>;

// The request types a plug-in may serve.
enum RKSiteRequestType : int64_t {
    kLoginRequest = 1,
    kListContainersRequest = 2,
    kUploadRequest = 5,
    kCategoryListRequest = 6,
    kChangeDirectoryRequest = 7,
    kCreateDirectoryRequest = 8,
    kLogoutRequest = 9,
    kCreateContainerRequest = 10,
    kRestoreLoginRequest = 11,
};

// What the principal object of every sharing plug-in answers. A plug-in is a Qt plug-in whose instance
// implements this interface; its requests derive from RKRequest and RKSiteRequest and reach the program only
// through those two classes.
class RKSiteInterface {
public:
    virtual ~RKSiteInterface() = default;

    // "PublishSiteId", "SiteName" and "SiteURL" (the site identifier the plug-in is registered under).
    virtual QVariantMap getSiteInfo() = 0;
    // Whether a request of the type may start on a worker thread.
    virtual bool isRequestThreadSafe(int64_t requestType) = 0;
    // The maker of the request class for the type; empty when the plug-in does not serve it.
    virtual RKRequestFactory classForRequest(int64_t requestType) = 0;
};

#define RKSiteInterface_iid "com.brightfold.Ravik.RKSiteInterface/1.0"
Q_DECLARE_INTERFACE(RKSiteInterface, RKSiteInterface_iid)

inline const QString kPublishSiteId = QStringLiteral("PublishSiteId");
inline const QString kSiteName = QStringLiteral("SiteName");
inline const QString kSiteURL = QStringLiteral("SiteURL");
// The names of the service keys a plug-in's site needs (a list of strings); the program declares them for
// the site when it loads the plug-in, so a site without them is shown unavailable with the reason.
inline const QString kRequiredServiceKeys = QStringLiteral("RequiredServiceKeys");
inline const QString kUploadItems = QStringLiteral("UploadItems");
inline const QString kAccountIdKey = QStringLiteral("AccountIdKey");
inline const QString kAlbumFetchType = QStringLiteral("AlbumFetchType");
inline const QString kShareURLAfterUpload = QStringLiteral("ShareURLAfterUpload");
