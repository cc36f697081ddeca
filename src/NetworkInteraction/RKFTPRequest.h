#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteRequest.h"

#include <atomic>

// One FTP operation for the account whose dictionary is the request's information: it runs on a worker
// thread of its own (so starting it never blocks), streams what it sends and ends once.
//   type 1: {"HomeDirectory"}; type 7: {"FileList"} of "FilePath"; type 8: "DirectoryName" in "FilePath";
//   type 5: the item's "PublishImageUrl" into "FilePath" (under the sign-in folder), answering
//   {"PublishDocument", <document key>: the file's server path, "FilePath"}.
class RKFTPRequest : public RKRequest, public RKSiteRequest {
public:
    void performRequest() override;
    void cancelRequest() override;
    // Returns once no transfer runs any more (cancelled ones end at their next block), or after 10 s.
    static void waitForTransfers();

    int64_t requestType() const override { return mRequestType; }
    void setRequestType(int64_t type) override { mRequestType = type; }

private:
    void run(const QVariantMap &info);

    std::atomic<int64_t> mRequestType{0};
    std::atomic<bool> mCancelled{false};
};
