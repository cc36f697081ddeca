/*
 * Signs a Google Drive account in, restores it or signs it out. Login and restore share
 * authorize(), which is satisfied by stored credentials and otherwise opens a browser sign-in on
 * the main thread; its callback exchanges the code for tokens, saves them and ends the request.
 * The request keeps itself alive through shared pointers while the browser is open. Cancelling
 * ends the request first, then closes the sign-in, then clears the account's credentials.
 */
#include "Plugins/GoogleDrive/RKGoogleDriveAuthenticator.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Plugins/GoogleDrive/RKGoogleDriveCredentials.h"
#include "Plugins/Shared/RKOAuth2SignIn.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcGoogleDrive, "ravik.plugins.googledrive")

namespace {

const QString kAuthorizationAddress = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
const QString kScopes = QStringLiteral("https://www.googleapis.com/auth/drive.metadata.readonly "
                                       "https://www.googleapis.com/auth/drive.file");

} // namespace

RKGoogleDriveAuthenticator::~RKGoogleDriveAuthenticator()
{
    // The request can be released on a thread other than the sign-in's, and deleteLater leaves the
    // deletion to the sign-in's own thread.
    if (mOAuth2WindowController)
        mOAuth2WindowController->deleteLater();
}

void RKGoogleDriveAuthenticator::performRequest()
{
    RKRequest::performRequest();
    const int64_t type = requestType();
    if (type == kLoginRequest || type == kRestoreLoginRequest) {
        authorize();
    } else if (type == kLogoutRequest) {
        RKGoogleDriveCredentials(requestInfo().value(kAccountIdKey).toString()).clear(mHttp);
        requestCompletedWithInfo({});
    }
}

void RKGoogleDriveAuthenticator::authorize()
{
    const QVariantMap info = requestInfo();
    const QString account = info.value(kAccountIdKey).toString();
    if (!RKGoogleDriveCredentials::hasClientKeys()) {
        requestFailedWithError(platform::Error::withDescription(kGoogleDriveSiteId, -1, kInvalidAuthError));
        return;
    }
    RKGoogleDriveCredentials credentials(account);
    // Stored credentials finish the request without a window or browser, for login and restore
    // alike.
    if (credentials.load()) {
        requestCompletedWithInfo({});
        return;
    }
    // The cast gives null when the info holds no object or one that is not a widget. QPointer also
    // turns null if the window closes before the main thread gets to it.
    QPointer<QWidget> window = qobject_cast<QWidget *>(info.value(kLoginWindow).value<QObject *>());
    if (!window) {
        requestFailedWithError(platform::Error(
            kGoogleDriveErrorDomain, 128,
            {{QStringLiteral("Description"),
              QStringLiteral("Google Drive authorization failed. Can not authorize without a window.")}}));
        return;
    }
    const auto self = std::static_pointer_cast<RKGoogleDriveAuthenticator>(shared_from_this());
    platform::onMainThread([self, window, account] {
        // The request may have been cancelled while this block was waiting its turn; no sign-in is
        // opened then.
        if (self->status() != Running)
            return;
        auto *signIn = new RKOAuth2SignIn(
            RKGoogleDriveCredentials::url(kAuthorizationAddress), RKGoogleDriveCredentials::clientId(),
            kScopes, platform::localized(QStringLiteral("GOOGLE_DRIVE_SIGN_IN_WAITING")), window,
            [self, account](const RKOAuth2SignIn::Grant &grant, const platform::Error &error) {
                // Deleted later because this callback belongs to the sign-in object and is still
                // running.
                if (self->mOAuth2WindowController)
                    self->mOAuth2WindowController->deleteLater();
                // No code means the sign-in ended without a grant; the reason is in error.
                if (grant.code.isEmpty()) {
                    self->requestFailedWithError(error);
                    return;
                }
                qCInfo(lcGoogleDrive) << "the browser brought the sign-in of account" << account << "back";
                RKPluginHttp http;
                RKGoogleDriveCredentials fresh(account);
                platform::Error refused;
                // The redirect address and verifier must be the ones the code was obtained with:
                // OAuth 2 checks both during the exchange.
                if (!fresh.exchangeCode(http, grant.code, grant.redirectUri, grant.codeVerifier, &refused)) {
                    self->requestFailedWithError(refused);
                    return;
                }
                qCInfo(lcGoogleDrive) << "the service gave account" << account << "its tokens";
                // Saved before completing, as later requests build their own credentials object
                // and load the tokens from storage.
                if (!fresh.save()) {
                    self->requestFailedWithError(platform::Error::withDescription(
                        kGoogleDriveSiteId, -1, QStringLiteral("The keyring did not keep the sign-in")));
                    return;
                }
                qCInfo(lcGoogleDrive) << "the keyring keeps the sign-in of account" << account;
                self->requestCompletedWithInfo({});
            });
        // Set before start(), so that the callback and cancelRequest can already find the sign-in.
        self->mOAuth2WindowController = signIn;
        if (!signIn->start())
            self->requestFailedWithError(
                platform::Error::withDescription(QStringLiteral("NSURLErrorDomain"), -1004,
                                                 QStringLiteral("No loopback address to sign in on")));
    });
}

void RKGoogleDriveAuthenticator::cancelRequest()
{
    const QString account = requestInfo().value(kAccountIdKey).toString();
    // Ended as cancelled first: the sheet's own end is then not reported.
    requestCancelled();
    const auto self = std::static_pointer_cast<RKGoogleDriveAuthenticator>(shared_from_this());
    // Waits for the main thread, so the sign-in is closed before the credentials are cleared
    // below.
    platform::onMainThread(
        [self] {
            if (RKOAuth2SignIn *signIn = self->mOAuth2WindowController) {
                // Emptied before cancel(), so a callback run by the cancel finds no controller to
                // delete again.
                self->mOAuth2WindowController = nullptr;
                signIn->cancel();
                signIn->deleteLater();
            }
        },
        true);
    // The stored credentials go with a cancelled sign-in, restore or sign-out.
    RKGoogleDriveCredentials(account).clear(mHttp);
}
