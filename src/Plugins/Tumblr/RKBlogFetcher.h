#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"

// The signed-in user's blogs ("BlogList"), as the service lists them.
class RKBlogFetcher : public RKSiteRequestBase {
public:
    void performRequest() override;
};
