/*
 * Presents Evernote to the host as a site: its keys and a factory for each request type it
 * handles. The requests do their work through the shared session, which the constructor brings
 * into being.
 */
#include "Plugins/Evernote/RKEvernoteManager.h"

#include "NetworkInteraction/RKSiteIds.h"
#include "Plugins/Evernote/RKEvernoteAuthenticator.h"
#include "Plugins/Evernote/RKEvernoteSession.h"
#include "Plugins/Evernote/RKEvernoteSharing.h"
#include "Plugins/Shared/RKPluginSite.h"

namespace {
RKEvernoteManager *theManager = nullptr;
}

RKEvernoteManager::RKEvernoteManager()
{
    // The first instance stays the shared one; a later one does not replace it.
    if (!theManager)
        theManager = this;
    // Called for its effect: the session is created and its consumer keys are read now, not during
    // the first request.
    RKEvernoteSession::sharedSession();
}

RKEvernoteManager *RKEvernoteManager::sharedEvernoteManager()
{
    return theManager;
}

QVariantMap RKEvernoteManager::getSiteInfo()
{
    return pluginSiteInfo(kEverNoteSiteid, kEvernote,
                          {QStringLiteral("ConsumerKey"), QStringLiteral("ConsumerSecret")});
}

RKRequestFactory RKEvernoteManager::classForRequest(int64_t requestType)
{
    switch (requestType) {
    case kLoginRequest:
    case kLogoutRequest:
    case kRestoreLoginRequest:
        return requestFactory<RKEvernoteAuthenticator>();
    case kListContainersRequest:
        return requestFactory<RKNoteFetcher>();
    case kUploadRequest:
        return requestFactory<RKEvernoteVideoUploader>();
    case kCreateContainerRequest:
        return requestFactory<RKEvernoteNoteCreator>();
    default:
        // An empty factory stands for a request type that Evernote does not serve.
        return {};
    }
}
