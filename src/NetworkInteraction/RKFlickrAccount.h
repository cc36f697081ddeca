#pragma once

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKRequest.h"

#include <QMutex>

// A Flickr account, which exists only where the registry and the Sharing pane allow it (the older systems).
// It keeps the service's token ("ASTD") in the keyring, never in the settings; it asks the Flickr site
// (RKFlickrSite) to sign in and to fetch the user's picture, to list the albums and to upload, and tells
// whoever asked (the settings view, the publish sheet, the publish) how each ended.
class RKFlickrAccount : public RKAccount {
public:
    explicit RKFlickrAccount(const QVariantMap &info);
    ~RKFlickrAccount() override;

    std::optional<QVariantMap> getUserDefaultsData() const override;
    void readSecureData() override;
    bool saveSecureData() override;
    void deleteSecureData() override;
    void authenticateWithDelegate(RKAppPublishDelegate *delegate) override;
    void updateAccount() override;
    void publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                      RKAppPublishDelegate *delegate) override;
    void fetchAlbumListWithDelegate(RKAppPublishDelegate *delegate);
    void cancelUpload() override;
    void cancelAuthenticationRequest() override;
    QVariantList getCategories() const override;
    QString getCategoryNameAtIndex(int index) const override;
    bool checkIfAlbumAlreadyExists(const QString &name) const;
    // Whoever goes away before its answer came (a settings view, a sheet) is told nothing more.
    void forgetDelegate(const RKAppPublishDelegate *delegate);

    // The picture the site fetched, moved to the account's own place when it has one.
    QString createUserPhotoFromPath(const QString &path);
    // The folder "Ravik3.0" of the program's data folder, made when missing, and "UserPhotos" in it.
    static QString userPhotoPath();

    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred | DidCancel; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request) override;
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &request) override;
    void didCancelRequest(RKRequest &request) override;

private:
    QString keychainService() const;
    QVariantMap requestInfo() const;
    // The request of the type, kept in the slot given and started; false when nothing serves it.
    bool send(int64_t type, const QVariantMap &info, std::shared_ptr<RKRequest> &slot);
    void tellUnavailable(RKAppPublishDelegate *delegate);
    void signedIn(const QVariantMap &info);
    void uploadEnded(const RKRequestCallback &callback, bool failed);

    mutable QMutex mCriticalRegionLock;
    RKAppPublishDelegate *mAuthDelegate = nullptr;
    RKAppPublishDelegate *mAlbumFetchDelegate = nullptr;
    RKAppPublishDelegate *mPublishDelegate = nullptr;
    std::shared_ptr<RKRequest> request;
    std::shared_ptr<RKRequest> mAlbumRequest;
    std::shared_ptr<RKRequest> mPublishRequest;
    QList<QVariantMap> mUploadItems;
    QString mNewAlbumKey;
};

inline const QString kAuthTokenKey = QStringLiteral("ASTD");
inline const QString kAlbumList = QStringLiteral("AlbumList");
inline const QString kAlbumName = QStringLiteral("AlbumName");
inline const QString kUserPhotoDownloadPath = QStringLiteral("UserPhotoDownloadPath");
inline const QString kFlickrUserName = QStringLiteral("UserName");
inline const QString kVisibleToFamily = QStringLiteral("VisibleToFamily");
inline const QString kVisibleToFriends = QStringLiteral("VisibleToFriends");
