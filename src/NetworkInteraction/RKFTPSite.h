#pragma once

#include "NetworkInteraction/RKSiteInterface.h"

// The program's own FTP transfer, served under the FTP site identifier the way a sharing plug-in serves
// its site: sign-in (type 1), upload of one item (5), folder listing (7) and folder creation (8), each a
// request that talks to the server through libcurl on a worker of its own.
class RKFTPSite : public RKSiteInterface {
public:
    // The one instance, registered with the request processor at the first call.
    static RKFTPSite *sharedSite();

    QVariantMap getSiteInfo() override;
    bool isRequestThreadSafe(int64_t) override { return false; }
    RKRequestFactory classForRequest(int64_t requestType) override;
};
