#include "NetworkInteraction/RKSignInPrefUIController.h"

#include "NetworkInteraction/RKErrorDescriptions.h"

RKSignInPrefUIController::~RKSignInPrefUIController()
{
    dropProbe();
}

void RKSignInPrefUIController::probeThenSignIn(const QString &siteId)
{
    setDiscardResponse(false);
    const QString address = RKProxyClient::urlToBeTestedForSite(siteId);
    if (address.isEmpty()) {
        continueAuthentication();
        return;
    }
    dropProbe();
    mProxyClient = std::make_unique<RKProxyClient>(this);
    mProxyClient->newURL(address);
}

void RKSignInPrefUIController::dropProbe()
{
    if (!mProxyClient)
        return;
    mProxyClient->setDelegate(nullptr);
    mProxyClient.release()->deleteLater();
}

void RKSignInPrefUIController::endProbe()
{
    // Its own signal is still on the stack: it goes once that has returned.
    if (mProxyClient)
        mProxyClient.release()->deleteLater();
}

void RKSignInPrefUIController::performProcedure()
{
    endProbe();
    continueAuthentication();
}

void RKSignInPrefUIController::cancelProcedure()
{
    endProbe();
    cancelAuthentication();
}

void RKSignInPrefUIController::cancelAuthentication()
{
    recieveFailureResponseWithInfo(platform::Error::withDescription(
        kNetworkConnectionError, kNetworkConnectionErrorCode, kNetworkConnectionError));
}

void RKSignInPrefUIController::didEndWithInfo(const QVariantMap &info, RKAccount *sender)
{
    if (mActiveAccount && sender == mActiveAccount.get())
        recieveSuccessResponseWithInfo(info);
}

void RKSignInPrefUIController::didErrorOccured(const platform::Error &error, RKAccount *sender)
{
    if (mActiveAccount && sender == mActiveAccount.get())
        recieveFailureResponseWithInfo(error);
}
