#pragma once

#include <cstdint>

// What the main application asks of a plug-in's request beyond the request life cycle: the kind of work
// it does. Requests are reached through this interface (dynamic_cast on the request), never through
// the plug-in's own classes.
class RKSiteRequest {
public:
    virtual ~RKSiteRequest() = default;

    virtual int64_t requestType() const = 0;
    virtual void setRequestType(int64_t requestType) = 0;
};
