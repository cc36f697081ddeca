#pragma once

#include "NetworkInteraction/RKRequest.h"

#include <QRunnable>

#include <memory>

// Runs one request on a thread-pool thread and keeps that thread's event loop turning until the request has
// ended, so that what the request registers on the thread is served there.
class RKRequestOperation : public QRunnable {
public:
    RKRequestOperation() = default;
    explicit RKRequestOperation(std::shared_ptr<RKRequest> request) : mRequest(std::move(request)) {}

    std::shared_ptr<RKRequest> request() const { return mRequest; }
    void setRequest(std::shared_ptr<RKRequest> request) { mRequest = std::move(request); }

    void run() override;

private:
    std::shared_ptr<RKRequest> mRequest;
};
