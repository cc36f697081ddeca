/*
 * Turns sign-in, restore, sign-out, notebook listing and notebook creation into requests over the
 * one shared RKEvernoteSession. The session's service calls block and hand back an optional, so
 * listing and creation end within performRequest; the browser sign-in answers through a callback
 * instead, possibly after performRequest has returned. A cancel leaves a flag in the session that
 * refuses later calls, which is why signing in and listing clear it before they ask for anything.
 */
#include "Plugins/Evernote/RKEvernoteAuthenticator.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Plugins/Evernote/RKEvernoteSession.h"
#include "Plugins/Shared/RKPluginSite.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEvernote)

void RKEvernoteAuthenticator::performRequest()
{
    RKRequest::performRequest();
    RKEvernoteSession *session = RKEvernoteSession::sharedSession();
    session->clearCancelledFlag();
    // A true answer means there is nothing left to do here. Past this test the request can only be
    // a login, as every other type returns.
    if (endRestoreOrSignOut(
            *this, requestType(), [session] { return session->isAuthenticated(); },
            [session] { session->logout(); }) ||
        requestType() != kLoginRequest)
        return;
    // The callback may run long after this method returns, so it holds the request by shared
    // pointer; a bare this could be gone by then.
    const auto self = shared_from_this();
    session->authenticateWithWindow(loginWindowOfRequest(*this),
                                    [self, session](bool signedIn, const platform::Error &error) {
                                        if (!signedIn) {
                                            self->requestFailedWithError(error);
                                            return;
                                        }
                                        platform::Error refused;
                                        // The token is already stored at this point, since getUser
                                        // reads it through the session's login(). The request
                                        // succeeds only when the user record arrives too.
                                        const std::optional<QVariantMap> user = session->getUser(&refused);
                                        if (user)
                                            self->requestCompletedWithInfo(*user);
                                        else
                                            self->requestFailedWithError(refused);
                                    });
}

void RKEvernoteAuthenticator::cancelRequest()
{
    // The session is shared, so this also aborts calls that other Evernote requests have in
    // flight.
    RKEvernoteSession::sharedSession()->cancelAllOperations();
    requestCancelled();
}

void RKNoteFetcher::performRequest()
{
    RKRequest::performRequest();
    RKEvernoteSession *session = RKEvernoteSession::sharedSession();
    session->clearCancelledFlag();
    platform::Error error;
    const std::optional<QVariantList> notebooks = session->listNotebooks(&error);
    if (!notebooks) {
        requestFailedWithError(error);
        return;
    }
    for (const QVariant &notebook : *notebooks)
        qCDebug(lcEvernote).noquote()
            << "Notebook:" << notebook.toMap().value(QStringLiteral("NotebookName")).toString();
    requestCompletedWithInfo({{QStringLiteral("NotebookList"), *notebooks}});
}

void RKEvernoteNoteCreator::performRequest()
{
    RKRequest::performRequest();
    platform::Error error;
    const std::optional<QVariantMap> notebook = RKEvernoteSession::sharedSession()->createNotebook(
        requestInfo().value(QStringLiteral("NotebookName")).toString(), &error);
    if (!notebook) {
        // Too many notebooks already.
        if (error.domain() == edam::kEvernoteErrorDomain && error.code() == edam::kLimitReached)
            error = platform::Error::withDescription(error.domain(), error.code(), kMaxAlbumCountError);
        requestFailedWithError(error);
        return;
    }
    requestCompletedWithInfo(*notebook);
}
