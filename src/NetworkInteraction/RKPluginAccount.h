#pragma once

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKRequest.h"

// The account of a service reached through its sharing plug-in: every operation becomes a typed request
// for the plug-in registered under the account's site, and the request's end becomes the delegate's
// callback. The plug-in keeps the login; the account keeps its settings and the container list.
class RKPluginAccount : public RKAccount {
public:
    explicit RKPluginAccount(const QVariantMap &info) : RKAccount(info) {}

    std::optional<QVariantMap> getUserDefaultsData() const override { return mAccountInfo; }
    void publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                      RKAppPublishDelegate *delegate) override;
    void cancelUpload() override;
    QVariantList getCategories() const override;
    QString getCategoryNameAtIndex(int index) const override;

    // Where the service's containers are kept in the account and what names one.
    virtual QString containerListKey() const { return QStringLiteral("ContainerList"); }
    virtual QString containerNameKey() const { return QStringLiteral("ContainerName"); }

    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred | DidCancel; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request) override;
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &request) override;
    void didCancelRequest(RKRequest &request) override;

    // The result dictionary of an upload's item results: document key to address.
    static QVariantMap uploadResult(const QVariantList &results);

private:
    std::shared_ptr<RKRequest> mUploadRequest;
    QList<QVariantMap> mUploadItems;
    RKAppPublishDelegate *mPublishDelegate = nullptr;
};
