#pragma once

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKRequest.h"

// A YouTube channel as a destination. Every piece of work is a typed request of the YouTube site
// (RKYouTubeSite), one at a time: the account keeps the request in flight and whoever started it, and
// answers each request's end only when it is still the one in flight. It keeps no secret itself: its token
// cache key tells the site where the sign-in is kept. Before an upload every movie is checked against the
// service's limits; the refused ones are reported with the upload's own result.
class RKYoutubeAccount : public RKAccount {
public:
    explicit RKYoutubeAccount(const QVariantMap &info);
    ~RKYoutubeAccount() override;

    // "Ravik AuthToken YouTube" and the account's identifier; empty without one.
    QString tokenCacheKey() const;

    std::optional<QVariantMap> getUserDefaultsData() const override { return mAccountInfo; }
    void readSecureData() override;
    void deleteSecureData() override;
    void authenticateWithDelegate(RKAppPublishDelegate *delegate) override;
    void cancelAuthenticationRequest() override;
    void fetchYoutubeCategoryListWithDelegate(RKAppPublishDelegate *delegate);
    QVariantList getCategories() const override;
    QString getCategoryNameAtIndex(int index) const override;
    void publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                      RKAppPublishDelegate *delegate) override;
    void cancelUpload() override;
    // Whoever goes away before its answer came (a sheet closed) is told nothing more.
    void forgetDelegate(const RKAppPublishDelegate *delegate);
    bool isBusy() const { return mRequestObject != nullptr; }

    // The checks of one movie against the service's limits; a null error when it may be sent.
    static platform::Error checkItem(const QVariantMap &item);
    // The defaults of a movie's title, description and tags, written into the item.
    static void applyDefaults(QVariantMap &item);
    // The process-wide category list (for tests: set it back).
    static void setCategoriesForTesting(const QVariantList &categories);

    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred | DidCancel; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request) override;
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &request) override;
    void didCancelRequest(RKRequest &request) override;

private:
    bool send(int64_t type, const QVariantMap &info);
    QVariantMap requestInfo() const;
    void didProcessRequest();
    bool refusedWhileBusy() const;
    void tellUnavailable();

    std::shared_ptr<RKRequest> mRequestObject;
    int64_t mRequestType = 0;
    RKAppPublishDelegate *mRequestDelegate = nullptr;
    QList<QVariantMap> mUploadItems;
    QVariantList mRefusedRows;
};

inline const QString kAccountAuthCacheKey = QStringLiteral("AccountAuthCacheKey");
inline const QString kCategoriesList = QStringLiteral("CategoriesList");
inline const QString kCategoryKey = QStringLiteral("Category");
inline const QString kCategoryLabel = QStringLiteral("CategoryLabel");
