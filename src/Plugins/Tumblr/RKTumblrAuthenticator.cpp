/*
 * Runs sign-in, restore and sign-out requests against the shared Tumblr session. Restore and
 * sign-out are handed to endRestoreOrSignOut as one callback each; past that point only a login
 * request goes on, and it needs a consumer before the sheet can open. The request then ends when
 * the session calls the completion, and cancelling goes to the session instead of finishing the
 * request here.
 */
#include "Plugins/Tumblr/RKTumblrAuthenticator.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Plugins/Shared/RKPluginSite.h"
#include "Plugins/Tumblr/BFTumblrSession.h"

void RKTumblrAuthenticator::performRequest()
{
    RKRequest::performRequest();
    BFTumblrSession *session = BFTumblrSession::sharedTumblrSession();
    if (endRestoreOrSignOut(
            *this, requestType(), [session] { return session->resumeSession(); },
            [session] { session->logout(); }))
        return;
    if (requestType() != kLoginRequest)
        return;
    if (!session->hasConsumer()) {
        requestFailedWithError(platform::Error::withDescription(kTumblrSiteId, -1, kInvalidAuthError));
        return;
    }
    // The completion holds this shared pointer, so the request still exists when the sign-in ends,
    // long after performRequest has returned.
    const auto self = shared_from_this();
    session->authenticateWithWindow(loginWindowOfRequest(*this),
                                    [self](bool signedIn, const platform::Error &error) {
                                        if (signedIn)
                                            self->requestCompletedWithInfo({});
                                        else
                                            self->requestFailedWithError(error);
                                    });
}

void RKTumblrAuthenticator::cancelRequest()
{
    // The request then fails through the sheet's own cancellation.
    BFTumblrSession::sharedTumblrSession()->cancelAuthentication();
}
