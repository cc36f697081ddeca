#pragma once

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKRequest.h"

#include <QMutex>

// A Flickr account, which exists only where the registry and the Sharing pane allow it (the older systems).
// It keeps the service's token ("ASTD") in the keyring, never in the settings; it asks the Flickr site to
// sign in and to fetch the user's picture into a fixed place, and serves the album list it holds. Uploads
// and album fetches go through the Flickr site as well; where no site serves Flickr, whoever asked is told
// at once that the service cannot be reached instead of waiting for an answer that never comes.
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
    void tellUnavailable(RKAppPublishDelegate *delegate);

    mutable QMutex mCriticalRegionLock;
    RKAppPublishDelegate *mAuthDelegate = nullptr;
    std::shared_ptr<RKRequest> request;
};

inline const QString kAuthTokenKey = QStringLiteral("ASTD");
inline const QString kAlbumList = QStringLiteral("AlbumList");
inline const QString kAlbumName = QStringLiteral("AlbumName");
inline const QString kUserPhotoDownloadPath = QStringLiteral("UserPhotoDownloadPath");
inline const QString kFlickrUserName = QStringLiteral("UserName");
inline const QString kVisibleToFamily = QStringLiteral("VisibleToFamily");
inline const QString kVisibleToFriends = QStringLiteral("VisibleToFriends");
