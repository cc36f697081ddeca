#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"
#include "Plugins/Shared/RKPluginHttp.h"

// Lists every folder of the person's Drive that is not in the trash, over all pages of the answer.
class RKGoogleDriveFolderFetcher : public RKSiteRequestBase {
public:
    void performRequest() override;

private:
    RKPluginHttp mHttp;
};
