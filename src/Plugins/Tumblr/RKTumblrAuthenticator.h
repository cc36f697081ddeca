#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"

// Signs in (1) in the sign-in sheet, restores the stored sign-in (11) and signs out (9).
class RKTumblrAuthenticator : public RKSiteRequestBase {
public:
    void performRequest() override;
    void cancelRequest() override;
};
