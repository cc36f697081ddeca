#include "Plugins/Tumblr/RKTumblrAuthenticator.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Plugins/Tumblr/BFTumblrSession.h"

#include <QWidget>

void RKTumblrAuthenticator::performRequest()
{
    RKRequest::performRequest();
    BFTumblrSession *session = BFTumblrSession::sharedTumblrSession();
    switch (requestType()) {
    case kLoginRequest: {
        if (!session->hasConsumer()) {
            requestFailedWithError(platform::Error::withDescription(kTumblrSiteId, -1, kInvalidAuthError));
            return;
        }
        QWidget *window = qobject_cast<QWidget *>(requestInfo().value(QStringLiteral("LoginWindow")).value<QObject *>());
        const auto self = shared_from_this();
        session->authenticateWithWindow(window, [self](bool signedIn, const platform::Error &error) {
            if (signedIn)
                self->requestCompletedWithInfo({});
            else
                self->requestFailedWithError(error);
        });
        break;
    }
    case kRestoreLoginRequest:
        if (session->resumeSession())
            requestCompletedWithInfo({});
        else
            requestFailedWithError({});
        break;
    case kLogoutRequest:
        session->logout();
        requestCompletedWithInfo({});
        break;
    default:
        break;
    }
}

void RKTumblrAuthenticator::cancelRequest()
{
    // The request then fails through the sheet's own cancellation.
    BFTumblrSession::sharedTumblrSession()->cancelAuthentication();
}
