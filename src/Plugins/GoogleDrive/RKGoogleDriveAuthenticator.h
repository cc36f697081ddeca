#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"
#include "Plugins/Shared/RKPluginHttp.h"

#include <QPointer>

class RKOAuth2SignIn;

// Signs an account in (1), restores its sign-in (11) and signs it out (9). A sign-in with stored
// credentials needs no window; otherwise the person signs in in the browser while a sheet on the window
// waits.
class RKGoogleDriveAuthenticator : public RKSiteRequestBase {
public:
    ~RKGoogleDriveAuthenticator() override;
    void performRequest() override;
    void cancelRequest() override;

private:
    void authorize();

    RKPluginHttp mHttp;
    QPointer<RKOAuth2SignIn> mOAuth2WindowController;
};

inline const QString kLoginWindow = QStringLiteral("LoginWindow");
