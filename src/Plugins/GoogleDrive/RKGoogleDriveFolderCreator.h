#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"
#include "Plugins/Shared/RKPluginHttp.h"

// Makes a folder of the given title at the top of the person's Drive.
class RKGoogleDriveFolderCreator : public RKSiteRequestBase {
public:
    void performRequest() override;

private:
    RKPluginHttp mHttp;
};
