#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteRequest.h"

#include <QVariantList>

#include <memory>

// Runs child requests one after another and ends once. When any child failed it fails with the list of
// errors and still hands over the results of the children that completed, so what did reach a service is
// kept; otherwise it completes with all the results. The children, each with the batch as delegate, are
// the "RequestObjects" of its information.
class RKBatchRequest : public RKRequest, public RKRequestDelegate, public RKSiteRequest {
public:
    RKBatchRequest() = default;

    // Shares ownership with the caller: the batch is its own children's delegate.
    static std::shared_ptr<RKBatchRequest> create() { return std::make_shared<RKBatchRequest>(); }

    void performRequest() override;
    void cancelRequest() override;

    int64_t requestType() const override { return mRequestType; }
    void setRequestType(int64_t type) override { mRequestType = type; }

    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred | DidCancel; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request) override;
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &request) override;
    void didCancelRequest(RKRequest &request) override;

    void performNextRequest();
    void cancelNextRequest();

    static QVariantList requestObjects(const QList<std::shared_ptr<RKRequest>> &children);

private:
    void didProcessRequest(RKRequest &request);
    void requestShowProgress(double position);
    void endWithResults();

    QList<std::shared_ptr<RKRequest>> mRequestObjects;
    QVariantList mErrorList;
    QVariantList mSuccessArray;
    double mCount = 0;
    int64_t mRequestType = 0;
};

// The child requests travel in a batch's information as this type.
Q_DECLARE_METATYPE(std::shared_ptr<RKRequest>)

inline const QString kRequestObjects = QStringLiteral("RequestObjects");
// The document key an item's request works on; a failed child's error row names it too.
inline const QString kPublishDocument = QStringLiteral("PublishDocument");
