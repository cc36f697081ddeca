/*
 * Registers the Drive site with the program and turns a request type into a factory for the class
 * that serves it. Signing in, restoring and signing out share one class, which has to tell them
 * apart itself.
 */
#include "Plugins/GoogleDrive/RKGoogleDriveManager.h"

#include "NetworkInteraction/RKSiteIds.h"
#include "Plugins/GoogleDrive/RKGoogleDriveAuthenticator.h"
#include "Plugins/GoogleDrive/RKGoogleDriveFolderCreator.h"
#include "Plugins/GoogleDrive/RKGoogleDriveFolderFetcher.h"
#include "Plugins/GoogleDrive/RKGoogleDriveSharing.h"
#include "Plugins/Shared/RKPluginSite.h"

namespace {
RKGoogleDriveManager *theManager = nullptr;
}

// The first instance made becomes the shared one; later ones leave it in place. Until one exists,
// sharedGoogleDriveManager returns null.
RKGoogleDriveManager::RKGoogleDriveManager()
{
    if (!theManager)
        theManager = this;
}

RKGoogleDriveManager *RKGoogleDriveManager::sharedGoogleDriveManager()
{
    return theManager;
}

QVariantMap RKGoogleDriveManager::getSiteInfo()
{
    return pluginSiteInfo(kGoogleDriveSiteId, kGoogleDrive, {QStringLiteral("ClientId")});
}

RKRequestFactory RKGoogleDriveManager::classForRequest(int64_t requestType)
{
    switch (requestType) {
    case kLoginRequest:
    case kLogoutRequest:
    case kRestoreLoginRequest:
        return requestFactory<RKGoogleDriveAuthenticator>();
    case kListContainersRequest:
        return requestFactory<RKGoogleDriveFolderFetcher>();
    case kUploadRequest:
        return requestFactory<RKGoogleDriveSharing>();
    case kCreateContainerRequest:
        return requestFactory<RKGoogleDriveFolderCreator>();
    default:
        // An empty factory marks a request type this site does not serve.
        return {};
    }
}
