#pragma once

#include "NetworkInteraction/RKRequestCallback.h"

class RKRequest;

// Told on the main thread how a request ended. A delegate answers only the callbacks it names in
// implementedCallbacks(); a request whose delegate lacks one ends without delivering it.
class RKRequestDelegate {
public:
    enum Callback : unsigned {
        DidPerform = 1,
        DidErrorOccurred = 2,
        DidCancel = 4,
        DidCompleteProgress = 8,
    };

    virtual ~RKRequestDelegate() = default;
    virtual unsigned implementedCallbacks() const = 0;

    virtual void didPerformWithInfo(const RKRequestCallback &, RKRequest &) {}
    virtual void didErrorOccurred(const RKRequestCallback &, RKRequest &) {}
    virtual void didCancelRequest(RKRequest &) {}
    virtual void didCompleteProgress(double, RKRequest &) {}
};
