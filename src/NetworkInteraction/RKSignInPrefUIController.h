#pragma once

#include "NetworkInteraction/RKProxyClient.h"
#include "NetworkInteraction/RKSitePrefCommonController.h"

#include <memory>

// The base of the settings views of the services one signs in to: the sign-in goes through the desktop's
// proxy first (so that a proxy asking for its password asks here, in a sheet), then to the account; the
// account's answer comes back for the shown account only.
class RKSignInPrefUIController : public RKSitePrefCommonController, public RKProxyClientDelegate {
    Q_OBJECT

public:
    using RKSitePrefCommonController::RKSitePrefCommonController;
    ~RKSignInPrefUIController() override;

    // The probe passed: the account signs in.
    virtual void continueAuthentication() = 0;
    // The probe failed, or the person gave up its sheet: told as a lost connection.
    void cancelAuthentication();

    void performProcedure() override;
    void cancelProcedure() override;
    QWidget *getAppWindow() override { return RKSitePrefCommonController::getAppWindow(); }
    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;

protected:
    // Probes the site's address (none for a site without one, or one on a stand-in), then signs in.
    void probeThenSignIn(const QString &siteId);
    // Stops a probe whose answer nobody waits for any more.
    void dropProbe();
    virtual void recieveSuccessResponseWithInfo(const QVariantMap &info) = 0;
    virtual void recieveFailureResponseWithInfo(const platform::Error &error) = 0;

private:
    void endProbe();

    std::unique_ptr<RKProxyClient> mProxyClient;
};
