/*
 * Maps request types to the Tumblr request classes and names the keys the plug-in needs. The first
 * manager constructed becomes the shared one and later ones leave it in place, so
 * sharedTumbrManager returns null until one exists.
 */
#include "Plugins/Tumblr/RKTumbrManager.h"

#include "NetworkInteraction/RKSiteIds.h"
#include "Plugins/Shared/RKPluginSite.h"
#include "Plugins/Tumblr/BFTumblrSession.h"
#include "Plugins/Tumblr/RKBlogFetcher.h"
#include "Plugins/Tumblr/RKTumblrAuthenticator.h"
#include "Plugins/Tumblr/RKTumblrPhotoUploader.h"

namespace {
RKTumbrManager *theManager = nullptr;
}

RKTumbrManager::RKTumbrManager()
{
    if (!theManager)
        theManager = this;
    // The result is dropped on purpose: the call only obtains the shared session before a request
    // asks for it.
    BFTumblrSession::sharedTumblrSession();
}

RKTumbrManager *RKTumbrManager::sharedTumbrManager()
{
    return theManager;
}

QVariantMap RKTumbrManager::getSiteInfo()
{
    return pluginSiteInfo(
        kTumblrSiteId, kTumblr,
        {QStringLiteral("ConsumerKey"), QStringLiteral("ConsumerSecret"), QStringLiteral("CallbackURL")});
}

RKRequestFactory RKTumbrManager::classForRequest(int64_t requestType)
{
    switch (requestType) {
    case kLoginRequest:
    case kLogoutRequest:
    case kRestoreLoginRequest:
        return requestFactory<RKTumblrAuthenticator>();
    case kListContainersRequest:
        return requestFactory<RKBlogFetcher>();
    case kUploadRequest:
        return requestFactory<RKTumblrPhotoUploader>();
    default:
        return {};
    }
}
