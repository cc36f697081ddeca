/*
 * Offers the FTP requests as a built-in site: the first sharedSite call creates the single
 * instance and registers it, and classForRequest then supplies a factory for each supported
 * request type.
 */
#include "NetworkInteraction/RKFTPSite.h"

#include "NetworkInteraction/RKFTPRequest.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKSiteIds.h"

RKFTPSite *RKFTPSite::sharedSite()
{
    static RKFTPSite *site = [] {
        auto *made = new RKFTPSite;
        RKPublishRequestProcessor::sharedRequestProcessor()->registerBuiltInSite(kFTPSiteId, made);
        return made;
    }();
    return site;
}

QVariantMap RKFTPSite::getSiteInfo()
{
    return {{kPublishSiteId, kFTPSiteId}, {kSiteName, kFTPSiteId}, {kSiteURL, kFTPSiteId}};
}

RKRequestFactory RKFTPSite::classForRequest(int64_t requestType)
{
    switch (requestType) {
    case kLoginRequest:
    case kUploadRequest:
    case kChangeDirectoryRequest:
    case kCreateDirectoryRequest:
        return [] { return std::make_shared<RKFTPRequest>(); };
    // Other types get an empty factory, so test it before calling.
    default:
        return {};
    }
}
