#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteRequest.h"

#include <atomic>

// The base of every request class of the sharing plug-ins: a request that knows its type, which the
// request processor sets before it starts.
class RKSiteRequestBase : public RKRequest, public RKSiteRequest {
public:
    int64_t requestType() const override { return mRequestType; }
    void setRequestType(int64_t requestType) override { mRequestType = requestType; }

private:
    std::atomic<int64_t> mRequestType{0};
};
